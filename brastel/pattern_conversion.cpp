// MOD pattern to FAR rows.
#include "brastel/pattern_conversion.h"

#include <algorithm>

#include "brastel/cell_conversion.h"
#include "brastel/mod_header.h"

namespace brastel {

ConvertedPattern convertPattern(std::span<const std::uint8_t> modPattern, int channels, std::uint8_t transpose) {
  ConvertedPattern pattern;
  // Channels beyond formats::far::kChannels get no FAR cell, but the source stride below still
  // uses the full `channels`, so each MOD row is stepped over whole.
  const std::size_t usedChannels = static_cast<std::size_t>(std::clamp(channels, 0, static_cast<int>(formats::far::kChannels)));
  for (std::size_t row = 0; row < kFarRowsPerPattern; ++row) {
    for (std::size_t channel = 0; channel < usedChannels; ++channel) {
      // Example: 8 channels, row 2, channel 3 gives (2 × 8 + 3) × 4 = 76.
      const std::size_t from = (row * static_cast<std::size_t>(channels) + channel) * formats::mod::kNoteBytes;
      // A short buffer leaves the missing cells as the zeroes `rows` starts with.
      if (from + formats::mod::kNoteBytes > modPattern.size()) continue;
      std::span<const std::uint8_t, 4> modCell(modPattern.data() + from, 4);
      auto farCell = convertCell(modCell, transpose).bytes();
      std::copy(farCell.begin(), farCell.end(), pattern.rows.begin() + row * formats::far::kRowBytes + channel * formats::far::kCellBytes);
      // Rows ascend, so the last row with a break decides; its parameter is not used.
      if (isPatternBreak(modCell)) pattern.rowsKept = static_cast<int>(row) + 1;
    }
  }
  return pattern;
}

}  // namespace brastel
