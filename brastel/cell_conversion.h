// One MOD cell (4 bytes) becomes one FAR cell (4 bytes): the period becomes a note number,
// the sample number a 0-based slot, and a set-speed command a FAR tempo command.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace brastel {

struct FarCell {
  std::uint8_t note = 0;        // 0 = none
  std::uint8_t instrument = 0;  // 0-based sample slot
  std::uint8_t volume = 0;
  std::uint8_t effect = 0;      // high nibble command, low nibble value
  std::array<std::uint8_t, 4> bytes() const { return {note, instrument, volume, effect}; }
};

inline constexpr std::uint8_t kFarConvertedVolume = 255;
inline constexpr std::uint8_t kFarTempoCommand = 0xF0;
inline constexpr std::uint8_t kModPatternBreak = 0xD;
inline constexpr std::uint8_t kModSetSpeed = 0xF;

// Note for a MOD period: 0 for period 0, else the FAR note (1 for 856, 71 for 15) plus the
// transpose byte, modulo 256. Periods of 1 to 14 lie above the table's last step and take
// its highest note, 71.
std::uint8_t noteOfModPeriod(std::uint16_t period, std::uint8_t transpose);

// FAR tempo value (0 to 10) for a MOD set-speed parameter: a speed (up to 48) or a tempo in
// beats per minute (above 48).
std::uint8_t farTempoOfSpeed(std::uint8_t parameter);

FarCell convertCell(std::span<const std::uint8_t, 4> modCell, std::uint8_t transpose);

inline bool isPatternBreak(std::span<const std::uint8_t, 4> modCell) { return (modCell[2] & 0x0F) == kModPatternBreak; }

}  // namespace brastel
