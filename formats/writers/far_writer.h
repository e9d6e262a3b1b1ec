// Builds FAR files for tests: header with song text, order list and pattern length table,
// patterns of 16-channel rows, sample map, and 48-byte sample records each followed by its data.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace formats::writers {

using FarCell = std::array<std::uint8_t, 4>;  // note, instrument, volume, effect

struct FarPattern {
  std::uint8_t breakLocation = 0;
  std::uint8_t tempo = 4;
  std::vector<std::array<FarCell, 16>> rows;
  int lengthOverride = -1;  // a pattern length table entry that lies (bytes written stay true)
};

struct FarSample {
  std::string name;
  std::uint8_t volume = 15;
  std::uint32_t repeatStart = 0;
  std::uint32_t repeatEnd = 0;
  std::uint8_t type = 0;  // 1: 16-bit
  std::uint8_t loopMode = 0;
  std::vector<std::uint8_t> data;
  std::int64_t lengthOverride = -1;
};

struct FarFile {
  std::string songName;
  std::uint8_t defaultTempo = 4;
  std::string songText;
  std::vector<std::uint8_t> orders;  // the rest of the 256 entries is 0xFF
  std::uint8_t songLength = 1;
  std::uint8_t loopTo = 0;
  std::map<unsigned, FarPattern> patterns;   // by pattern number 0..255
  std::map<unsigned, FarSample> samples;     // by slot 0..63
  int headerLengthOverride = -1;

  std::vector<std::uint8_t> build() const;
};

}  // namespace formats::writers
