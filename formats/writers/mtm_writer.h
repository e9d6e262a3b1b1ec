// Builds MTM module files for tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats::writers {

struct MtmSample {
  std::string name;
  std::vector<std::uint8_t> data;
  std::optional<std::uint32_t> length;  // defaults to the data size
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint8_t attribute = 0;  // 1: 16-bit data
};

struct MtmRow {
  std::uint8_t b0 = 0;
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0;
};

// note 0..63 (0 = none), instrument 0..63, MOD effect nibble and parameter
MtmRow mtmRow(int note, int instrument, int effect = 0, std::uint8_t parameter = 0);

using MtmTrack = std::array<MtmRow, 64>;

struct MtmSong {
  std::string title;
  std::uint8_t channels = 4;  // byte 33
  std::vector<std::uint8_t> orders;  // 0-based; last order = size - 1
  std::vector<MtmSample> samples;
  std::vector<MtmTrack> tracks;                    // stored tracks 1..n
  std::vector<std::array<std::uint16_t, 32>> patterns;  // track numbers per channel, 0 = empty
  std::string comment;
  std::size_t minimumSize = 2048;
};

std::vector<std::uint8_t> writeMtm(const MtmSong& song);

}  // namespace formats::writers
