// One MOD pattern (64 rows of N cells) becomes 64 FAR rows of 16 cells, and the row count the
// FAR pattern keeps when a pattern break ends it early.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "brastel/far_output.h"

namespace brastel {

struct ConvertedPattern {
  std::array<std::uint8_t, formats::far::kRowBytes * kFarRowsPerPattern> rows{};
  // Rows to keep: 64, or the row after the last one that holds a pattern break.
  int rowsKept = kFarRowsPerPattern;
};

// `modPattern` holds 64 × channels × 4 bytes; `channels` is 1 to 16.
ConvertedPattern convertPattern(std::span<const std::uint8_t> modPattern, int channels, std::uint8_t transpose);

}  // namespace brastel
