// The "PS16" file layout (little-endian): a 747-byte header with title, order list and 31
// sample records, patterns whose bodies hold one event list per channel, then delta-coded
// signed 8-bit sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::ps16 {

inline constexpr std::string_view kSignature{"PS16\xFE", 5};
inline constexpr std::size_t kTitleOffset = 5;
inline constexpr std::size_t kTitleBytes = 75;
inline constexpr std::size_t kPatternCountOffset = 86;
inline constexpr std::size_t kPatternBytesOffset = 87;  // 32-bit, not read
inline constexpr std::size_t kSongLengthOffset = 91;
inline constexpr std::size_t kOrdersOffset = 92;
inline constexpr std::size_t kOrderEntries = 128;
inline constexpr std::size_t kSampleRecordsOffset = 221;
inline constexpr std::size_t kSampleRecordStride = 17;
inline constexpr std::size_t kSampleRecordBytes = 14;  // the last record is followed by 2 spare bytes only
inline constexpr std::uint16_t kSampleCount = 31;
inline constexpr std::uint32_t kPatternsOffset = 747;
static_assert(kSampleRecordsOffset + kSampleRecordStride * (kSampleCount - 1) + kSampleRecordBytes + 2 == kPatternsOffset);

namespace sample {
inline constexpr std::size_t kVolumeOffset = 0;
inline constexpr std::size_t kFinetuneOffset = 1;
inline constexpr std::size_t kLengthOffset = 2;  // 32-bit; 16 bits are read
inline constexpr std::size_t kLoopStartOffset = 6;
inline constexpr std::size_t kLoopLengthOffset = 10;
}  // namespace sample

// A pattern: its size in bytes (16-bit, counting this 3-byte head) and row count, then 16
// channel event lists, each ended by kListEnd. An event is row and note (or, with bit 7 set in
// its first byte, the note alone on the row after the previous event), command, parameter.
inline constexpr std::size_t kPatternHeadBytes = 3;
inline constexpr unsigned kChannels = 16;
inline constexpr std::uint8_t kListEnd = 0xFF;
inline constexpr std::uint8_t kShortEventFlag = 0x80;

}  // namespace formats::ps16
