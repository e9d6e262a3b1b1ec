// Reduction of one MixFrame to output bytes: the mono sum and the stereo cross-mix in which
// each side hears three fifths of the other. Sums wrap in 16 bits per side; only where the
// sides meet does the arithmetic saturate.
#pragma once

#include <cstdint>

#include "brellix/mixer/mix_frame.h"

namespace brellix {

struct SideSums {
  std::int16_t left = 0;
  std::int16_t right = 0;
};

inline SideSums sideSums(const MixFrame& frame) {
  const auto& w = frame.words;
  auto u = [&](int c) { return static_cast<std::uint16_t>(w[static_cast<std::size_t>(c)]); };
  std::uint16_t left = static_cast<std::uint16_t>(u(0) + u(3) + u(4) + u(7) + u(8) + u(11) + u(12) + u(15));
  std::uint16_t right = static_cast<std::uint16_t>(u(1) + u(2) + u(5) + u(6) + u(9) + u(10) + u(13) + u(14));
  return SideSums{static_cast<std::int16_t>(left), static_cast<std::int16_t>(right)};
}

// 16-bit addition that sticks at 32767 or -32768 instead of wrapping.
constexpr std::int16_t saturatingAdd(std::int16_t a, std::int16_t b) {
  int sum = int{a} + int{b};
  if (sum > 32767) return 32767;
  if (sum < -32768) return -32768;
  return static_cast<std::int16_t>(sum);
}

// High byte of a signed word as an unsigned 8-bit sample (128 = silence).
constexpr std::uint8_t outputByte(std::int16_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) ^ 0x80);
}

inline std::uint8_t monoByte(const MixFrame& frame) {
  SideSums s = sideSums(frame);
  return outputByte(saturatingAdd(s.left, s.right));
}

struct StereoBytes {
  std::uint8_t left = 128;
  std::uint8_t right = 128;
};

inline StereoBytes crossMixBytes(const MixFrame& frame) {
  SideSums s = sideSums(frame);
  std::int16_t left2 = static_cast<std::int16_t>(s.left >> 1);
  std::int16_t right2 = static_cast<std::int16_t>(s.right >> 1);
  std::int16_t both = static_cast<std::int16_t>(static_cast<std::uint16_t>(left2 + right2));
  std::int16_t shared = saturatingAdd(static_cast<std::int16_t>(both >> 1), both);
  return StereoBytes{outputByte(saturatingAdd(left2, shared)), outputByte(saturatingAdd(right2, shared))};
}

}  // namespace brellix
