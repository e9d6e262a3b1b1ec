// A WAV capture read back: 16-bit stereo frames at 44.1 kHz, and how loud stretches of it are.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace sorvante::testing {

struct WavFile {
  std::vector<std::int16_t> samples;  // left, right, left, ...
  static constexpr double kRateHz = 44100.0;

  static WavFile read(const std::string& path) {
    WavFile wav;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
      std::uint32_t size = 0;
      std::memcpy(&size, &bytes[at + 4], 4);
      if (std::memcmp(&bytes[at], "data", 4) == 0) {
        size = static_cast<std::uint32_t>(std::min<std::size_t>(size, bytes.size() - at - 8));
        wav.samples.resize(size / 2);
        std::memcpy(wav.samples.data(), &bytes[at + 8], wav.samples.size() * 2);
        break;
      }
      at += 8 + size + (size & 1);
    }
    return wav;
  }
  double seconds() const { return static_cast<double>(samples.size() / 2) / kRateHz; }
  // Root mean square level of [from, to) seconds, both channels.
  double rms(double from, double to) const {
    const std::size_t first = std::min(samples.size(), static_cast<std::size_t>(from * kRateHz) * 2);
    const std::size_t last = std::min(samples.size(), static_cast<std::size_t>(to * kRateHz) * 2);
    if (last <= first) return 0;
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(last - first));
  }
};

}  // namespace sorvante::testing
