// The FAR file layout (little-endian): a header with the song name, channel and panning maps,
// the song text, the order list and the pattern length table; the patterns, stored one after
// another in pattern number order from the header length on; then the sample map and, for each
// sample it names, a 48-byte record followed by the signed 8-bit data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::far {

inline constexpr std::string_view kSignature{"FAR\xFE", 4};
inline constexpr std::size_t kSongNameOffset = 4;
inline constexpr std::size_t kSongNameBytes = 40;
inline constexpr std::size_t kTextEndOffset = 44;  // 0x0D, 0x0A, 0x1A
inline constexpr std::size_t kHeaderLengthOffset = 47;  // 16-bit: where the first pattern starts
inline constexpr std::size_t kVersionOffset = 49;
inline constexpr std::size_t kChannelMapOffset = 50;  // one on/off byte per channel
inline constexpr std::size_t kEditingStateOffset = 66;
inline constexpr std::size_t kEditingStateBytes = 9;
inline constexpr std::size_t kDefaultTempoOffset = 75;
inline constexpr std::size_t kPanningOffset = 76;  // one byte (0..15) per channel
inline constexpr std::size_t kMarkedBlockOffset = 92;
inline constexpr std::size_t kSongTextLengthOffset = 96;  // 16-bit
inline constexpr std::uint32_t kSongTextOffset = 98;

// After the song text, at kSongTextOffset + its length.
inline constexpr std::size_t kOrderEntries = 256;
inline constexpr std::size_t kPatternCountAfterText = kOrderEntries;
inline constexpr std::size_t kSongLengthAfterText = kOrderEntries + 1;
inline constexpr std::size_t kLoopToAfterText = kOrderEntries + 2;  // 0-based order
inline constexpr std::size_t kPatternLengthsAfterText = kOrderEntries + 3;
inline constexpr unsigned kPatterns = 256;
inline constexpr std::size_t kSongTablesBytes = kPatternLengthsAfterText + 2 * kPatterns;  // 771

// Patterns: break location, tempo, then rows of 16 cells (note, instrument slot, volume,
// effect). A table entry of 2 + 64 × rows bytes.
inline constexpr unsigned kChannels = 16;
inline constexpr std::uint32_t kCellBytes = 4;
inline constexpr std::uint32_t kRowBytes = kChannels * kCellBytes;  // 64
inline constexpr std::uint32_t kPatternHeadBytes = 2;
inline constexpr std::size_t kBreakLocationOffset = 0;
inline constexpr std::size_t kPatternTempoOffset = 1;

// Bytes a pattern of `rows` rows takes: 4098 for 64 rows.
constexpr std::uint16_t patternLength(int rows) {
  return static_cast<std::uint16_t>(kPatternHeadBytes + kRowBytes * static_cast<std::uint32_t>(rows));
}

// After the last pattern: bit s − 1 of the map set for each sample s that follows.
inline constexpr std::size_t kSampleMapBytes = 8;
inline constexpr std::size_t kSampleRecordBytes = 48;
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kLengthOffset = 32;
inline constexpr std::size_t kFinetuneOffset = 36;
inline constexpr std::size_t kVolumeOffset = 37;
inline constexpr std::size_t kRepeatStartOffset = 38;
inline constexpr std::size_t kRepeatEndOffset = 42;
inline constexpr std::size_t kTypeOffset = 46;  // nonzero: 16-bit
inline constexpr std::size_t kLoopModeOffset = 47;
}  // namespace sample
static_assert(sample::kLoopModeOffset + 1 == kSampleRecordBytes);

}  // namespace formats::far
