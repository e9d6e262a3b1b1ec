// Plays the machine's sound on the host's sound device through SDL2 (loaded on first use). Frames are queued on the
// device; when pacing is on, a write waits while more than a small margin is queued, so the
// device's demand sets how fast the machine runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/sound/audio_sink.h"
#include "pc/virtual_time.h"

namespace host {

struct SdlLibrary;

class SdlAudioSink final : public pc::AudioSink {
 public:
  static constexpr std::uint32_t kRateHz = 44100;
  // The most sound queued ahead of the device; the machine waits above it. This and the
  // device's own buffer are the delay between the machine and the loudspeaker.
  static constexpr std::uint32_t kQueueLimitMs = 40;
  // How much the queue is let to shrink below the margin before the machine runs again; the
  // longest the machine (and so its keyboard) waits at a time.
  static constexpr std::uint32_t kRefillMs = 10;
  static constexpr std::uint16_t kDeviceBufferFrames = 256;

  // Null (with `error` set) when no sound device can be opened.
  static std::unique_ptr<SdlAudioSink> open(std::string* error);
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  std::uint32_t rateHz() const override { return rate_; }
  void write(std::span<const pc::StereoFrame> frames) override;
  void setPacing(bool on) { pacing_ = on; }
  // Stops playing and drops what is queued: the sound stops at once.
  void silence();

 private:
  SdlAudioSink(const SdlLibrary& sdl, std::uint32_t device, std::uint32_t rate) : sdl_(sdl), device_(device), rate_(rate) {}
  std::uint32_t queuedFrames() const;

  const SdlLibrary& sdl_;
  std::uint32_t device_;
  std::uint32_t rate_;
  bool pacing_ = true;
  bool started_ = false;
};

}  // namespace host
