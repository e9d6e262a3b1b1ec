// SDL2 queue-based playback with back-pressure.
#include "host/audio/sdl_audio_sink.h"

#include <algorithm>

#include "host/audio/sdl_library.h"

namespace host {

namespace {
constexpr std::uint32_t kBytesPerFrame = 4;
}

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(std::string* error) {
  const SdlLibrary* sdl = SdlLibrary::load(error);
  if (!sdl) return nullptr;
  if (sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = sdl->getError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kRateHz);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceBufferFrames;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = sdl->openAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    if (error) *error = sdl->getError();
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(*sdl, device, static_cast<std::uint32_t>(have.freq)));
}

SdlAudioSink::~SdlAudioSink() {
  sdl_.closeAudioDevice(device_);
  sdl_.quitSubSystem(SDL_INIT_AUDIO);
}

std::uint32_t SdlAudioSink::queuedFrames() const { return sdl_.getQueuedAudioSize(device_) / kBytesPerFrame; }

void SdlAudioSink::write(std::span<const pc::StereoFrame> frames) {
  if (frames.empty()) return;
  sdl_.queueAudio(device_, frames.data(), static_cast<Uint32>(frames.size() * kBytesPerFrame));
  const std::uint32_t limit = rate_ * kQueueLimitMs / 1000;
  if (!started_ && queuedFrames() >= limit / 2) {
    // Start once half the margin is queued, so the device does not run dry straight away.
    sdl_.pauseAudioDevice(device_, 0);
    started_ = true;
  }
  if (!pacing_ || !started_) return;
  // Above the margin the machine sleeps until the device has played the queue down by
  // kRefillMs: one sleep per refill instead of one per millisecond keeps a playing machine
  // from waking the host a thousand times a second.
  const std::uint32_t refill = rate_ * kRefillMs / 1000;
  for (std::uint32_t queued = queuedFrames(); queued > limit; queued = queuedFrames()) {
    const std::uint32_t excess = queued - (limit - refill);
    sdl_.delay(std::max<std::uint32_t>(1, excess * 1000 / rate_));
  }
}

void SdlAudioSink::silence() {
  sdl_.pauseAudioDevice(device_, 1);
  sdl_.clearQueuedAudio(device_);
}

}  // namespace host
