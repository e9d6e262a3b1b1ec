// Builds 669 module files for tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats::writers {

struct Sample669 {
  std::string name;
  std::vector<std::uint8_t> data;  // stored as is (unsigned in real files)
  std::optional<std::uint32_t> length;  // defaults to the data size
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0xFFFFF;  // past the end: no loop
};

struct Cell669 {
  std::uint8_t b0 = 0xFF;  // 0xFF: nothing, 0xFE: volume only
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0xFF;  // effect byte, 0xFF: none
};

// note 0..63, instrument 1..64, volume 0..15
Cell669 note669(int note, int instrument, int volume, std::uint8_t effect = 0xFF);

struct Pattern669 {
  std::array<Cell669, 64 * 8> cells{};
  std::uint8_t breakRow = 63;
  Cell669& at(int row, int channel) { return cells[static_cast<std::size_t>(row * 8 + channel)]; }  // 0-based
};

struct Song669 {
  std::string message;
  std::vector<std::uint8_t> orders;  // the rest of the 128 entries is 0xFF
  std::vector<std::uint8_t> tempos;  // the rest is 4
  std::uint8_t loopOrder = 0;
  std::vector<Sample669> samples;
  std::vector<Pattern669> patterns;
  std::size_t minimumSize = 2048;  // zero bytes appended after the sample data
};

std::vector<std::uint8_t> write669(const Song669& song);

}  // namespace formats::writers
