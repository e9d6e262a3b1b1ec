// Writes 4-channel "M.K." MOD files: the song a tool composes or a test needs, built in code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modwriter {

struct ModSample {
  std::string name;
  std::vector<std::int8_t> data;  // signed 8-bit; an odd length is padded to whole words
  std::uint8_t volume = 64;
  std::uint32_t loopStart = 0;   // bytes (even)
  std::uint32_t loopLength = 0;  // bytes (even); 0 = no loop
};

struct ModNote {
  std::uint16_t period = 0;  // 0 = none
  std::uint8_t instrument = 0;
  std::uint8_t effect = 0;  // MOD effect nibble 0..F
  std::uint8_t parameter = 0;
};

inline constexpr int kRows = 64;
inline constexpr int kChannels = 4;

struct ModPattern {
  std::array<std::array<ModNote, kChannels>, kRows> rows{};
  ModNote& at(int row, int channel) { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel - 1)]; }
};

struct ModSong {
  std::string title;
  std::vector<ModSample> samples;  // up to 31; sample 1 first
  std::vector<std::uint8_t> orders;  // 0-based pattern numbers
  std::uint8_t restart = 0;
  std::vector<ModPattern> patterns;
};

std::vector<std::uint8_t> encodeMod(const ModSong& song);
bool writeMod(const ModSong& song, const std::string& path);

}  // namespace modwriter
