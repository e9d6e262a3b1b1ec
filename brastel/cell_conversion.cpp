// MOD cell to FAR cell.
#include "brastel/cell_conversion.h"

#include "brellix/engine/pitch_tables.h"

namespace brastel {

namespace {

// The table is counted from 1 here: index k holds PeriodTable entry k - 1. Only 14..84 are
// scanned, so the notes run from 1 (index 14) to 71 (index 84).
constexpr int kFirstScannedIndex = 14;
constexpr int kLastScannedIndex = 84;
constexpr int kNoteOfIndex0 = 13;  // note = index - 13

constexpr std::uint16_t periodAtIndex(int index) { return brellix::PeriodTable[static_cast<std::size_t>(index - 1)]; }

}  // namespace

std::uint8_t noteOfModPeriod(std::uint16_t period, std::uint8_t transpose) {
  if (period == 0) return 0;
  // The smallest index whose period is below the MOD period: the note of the next lower
  // pitch in the table, or the table's highest note when none is below.
  int index = kLastScannedIndex;
  for (int k = kFirstScannedIndex; k <= kLastScannedIndex; ++k) {
    if (periodAtIndex(k) < period) {
      index = k;
      break;
    }
  }
  return static_cast<std::uint8_t>(index - kNoteOfIndex0 + transpose);
}

std::uint8_t farTempoOfSpeed(std::uint8_t parameter) {
  if (parameter <= 48) return static_cast<std::uint8_t>((parameter & 0x0F) * 80 / 125);
  // round(6 / P * 80) with halves away from zero, in integers: (2 * 480 + P) div (2 * P).
  return static_cast<std::uint8_t>((2 * 480 + parameter) / (2 * parameter));
}

FarCell convertCell(std::span<const std::uint8_t, 4> modCell, std::uint8_t transpose) {
  const std::uint16_t period = static_cast<std::uint16_t>((modCell[0] & 0x07) * 256 + modCell[1]);
  const int sampleNumber = (modCell[0] & 0x10) + (modCell[2] >> 4);
  const std::uint8_t command = modCell[2] & 0x0F;

  FarCell cell;
  cell.note = noteOfModPeriod(period, transpose);
  cell.instrument = static_cast<std::uint8_t>(sampleNumber != 0 ? sampleNumber - 1 : 0);
  cell.volume = kFarConvertedVolume;
  if (command == kModSetSpeed) cell.effect = static_cast<std::uint8_t>(kFarTempoCommand + farTempoOfSpeed(modCell[3]));
  return cell;
}

}  // namespace brastel
