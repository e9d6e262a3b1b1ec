// Builds "NO" modules for tests: 299-byte header, 63 sample records, 64-row patterns of 4-byte
// cells (0xFF = empty field), unsigned sample data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats::writers {

struct NoSample {
  std::string name;
  std::uint8_t volume = 64;
  std::uint16_t rateHz = 8448;  // what the tracker writes in every record
  std::uint32_t length = 0;
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
  std::vector<std::uint8_t> data;  // unsigned, written as given
};

using NoCell = std::array<std::uint8_t, 4>;
inline constexpr NoCell noEmptyCell{0xFF, 0xFF, 0xFF, 0xFF};

struct NoPattern {
  std::vector<std::vector<NoCell>> rows;  // [row][channel]; missing cells are empty
};

struct NoFile {
  std::string title;
  unsigned channels = 4;             // byte 36
  int patternCountOverride = -1;     // byte 34; the pattern count when negative
  std::vector<std::uint8_t> orders;  // 0-based; 0xFF follows them
  std::vector<NoSample> samples;     // up to 63
  std::vector<NoPattern> patterns;

  std::vector<std::uint8_t> build() const;
};

}  // namespace formats::writers
