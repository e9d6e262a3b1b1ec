// Writes the machine's sound into a WAV file: 16-bit stereo PCM at the writer's rate. The sizes
// in the header are brought up to date as the file grows and when it is closed. An existing
// file is written over in place and cut to length when closed; until then the header tells
// where this capture's sound ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pc/sound/audio_sink.h"

namespace host {

class WavWriter final : public pc::AudioSink {
 public:
  static constexpr std::uint32_t kDefaultRateHz = 44100;
  static constexpr std::uint32_t kHeaderBytes = 44;

  // Null (with `error` set) when the file cannot be created.
  static std::unique_ptr<WavWriter> create(const std::string& path, std::uint32_t rateHz, std::string* error);
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  std::uint32_t rateHz() const override { return rate_; }
  void write(std::span<const pc::StereoFrame> frames) override;
  // Keeps only the first `frames` frames written so far.
  void truncate(std::uint64_t frames);
  // Completes the header and closes the file; later writes are dropped.
  void close();
  std::uint64_t framesWritten() const { return frames_; }
  bool failed() const { return failed_; }

 private:
  WavWriter(std::FILE* file, std::uint32_t rate, bool regularFile);
  void writeHeader();

  // The file's stdio buffer: large, so that the host sees a write per second of sound rather
  // than one per page. Declared first, so that it outlives the file it serves.
  std::vector<char> buffer_;
  std::FILE* file_;
  std::uint32_t rate_;
  std::uint64_t frames_ = 0;
  std::uint64_t framesAtLastHeader_ = 0;
  bool regularFile_;  // only a regular file can be cut to length
  bool failed_ = false;
};

}  // namespace host
