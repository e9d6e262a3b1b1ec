// The 669 file layout (little-endian): a 497-byte header with the song message and the order,
// tempo and break lists, 25-byte sample records, patterns of 64 rows × 8 channels × 3 bytes,
// then unsigned 8-bit sample data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats::composer669 {

inline constexpr std::uint16_t kSignatureWord = 0x6669;  // the bytes "if" at 0
inline constexpr std::size_t kMessageOffset = 2;
inline constexpr std::size_t kMessageBytes = 108;
inline constexpr std::size_t kSampleCountOffset = 110;
inline constexpr std::size_t kPatternCountOffset = 111;
inline constexpr std::size_t kLoopOrderOffset = 112;  // 0-based
inline constexpr std::size_t kOrderListOffset = 113;  // 0x80 and above are no orders
inline constexpr std::size_t kTempoListOffset = 241;  // one speed per order
inline constexpr std::size_t kBreakListOffset = 369;  // one last row per pattern
inline constexpr std::size_t kListEntries = 128;
inline constexpr std::size_t kSampleRecordsOffset = 497;
inline constexpr std::uint8_t kFirstNotOrder = 0x80;
static_assert(kBreakListOffset + kListEntries == kSampleRecordsOffset);

// Sample record: name, length, loop start, loop end (32-bit each).
inline constexpr std::size_t kSampleRecordBytes = 25;
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 13;
inline constexpr std::size_t kLengthOffset = 13;
inline constexpr std::size_t kLoopStartOffset = 17;
inline constexpr std::size_t kLoopEndOffset = 21;
}  // namespace sample

// Patterns: 64 rows of 8 channels of 3 bytes (note and sample, sample and volume, effect).
inline constexpr int kRows = 64;
inline constexpr int kChannels = 8;
inline constexpr std::size_t kCellBytes = 3;
inline constexpr std::uint32_t kPatternBytes = kRows * kChannels * kCellBytes;

}  // namespace formats::composer669
