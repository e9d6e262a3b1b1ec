// The choices the converter makes inside the FAR layout: a 20-byte song text, which fixes the
// header length and the place of the pattern length table, and 64-row patterns of tempo 6.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/far_layout.h"

namespace brastel {

inline constexpr std::size_t kFarSongTextBytes = 20;
inline constexpr std::size_t kFarHeaderBytes = formats::far::kSongTextOffset + kFarSongTextBytes + formats::far::kSongTablesBytes;
static_assert(kFarHeaderBytes == 889);
inline constexpr std::uint32_t kFarPatternLengthTableOffset =
    formats::far::kSongTextOffset + kFarSongTextBytes + formats::far::kPatternLengthsAfterText;
static_assert(kFarPatternLengthTableOffset == 377);
inline constexpr int kFarRowsPerPattern = 64;
inline constexpr std::uint8_t kFarPatternTempo = 6;

}  // namespace brastel
