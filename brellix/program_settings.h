// The settings the command-line options change between files, and the option parser.
#pragma once

#include <cstdint>
#include <string_view>

#include "brellix/player_settings.h"

namespace brellix {

struct ProgramSettings {
  std::uint16_t mixRate = 12000;     // -f: requested mixing rate in Hz
  std::uint8_t masterVolume = 255;   // -v: only the low 8 bits of the number count
  std::int16_t deviceNumber = 1;     // -d: 1-based position in the device list
};

// A word whose first character is '-' or '/'.
constexpr bool isOption(std::string_view word) { return !word.empty() && (word[0] == '-' || word[0] == '/'); }

// Applies one option word: the second character selects it (lower case only; anything else is
// ignored), the rest is its number (0 when it is not one).
void applyOption(std::string_view word, ProgramSettings& settings, PlayerSettings& player);

}  // namespace brellix
