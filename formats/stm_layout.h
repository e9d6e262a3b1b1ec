// The STM file layout (little-endian): a 48-byte header, 31 sample records of 32 bytes, a
// 128-entry order list, patterns of 64 rows × 4 channels × 4 bytes, then signed 8-bit sample
// data at the paragraphs the records name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::stm {

inline constexpr std::size_t kTitleOffset = 0;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kTrackerOffset = 20;  // one of the two signatures
inline constexpr std::string_view kSignatureScream = "!Scream!";
inline constexpr std::string_view kSignatureBmod2stm = "BMOD2STM";
inline constexpr std::size_t kSpeedOffset = 32;  // high nibble
inline constexpr std::size_t kPatternCountOffset = 33;
inline constexpr std::size_t kGlobalVolumeOffset = 34;
inline constexpr std::size_t kSampleRecordsOffset = 48;
inline constexpr int kSampleCount = 31;
inline constexpr std::size_t kOrderListOffset = 1040;
inline constexpr int kOrderEntries = 128;
inline constexpr std::uint8_t kFirstNotOrder = 99;
inline constexpr std::uint32_t kPatternsOffset = 1168;

// Sample record.
inline constexpr std::size_t kSampleRecordBytes = 32;
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 14;
inline constexpr std::size_t kDataParagraphOffset = 14;
inline constexpr std::size_t kLengthOffset = 16;
inline constexpr std::size_t kLoopStartOffset = 18;
inline constexpr std::size_t kLoopEndOffset = 20;  // with loop start 0: 0xFFFF = no loop
inline constexpr std::size_t kVolumeOffset = 22;
inline constexpr std::size_t kRateOffset = 24;
inline constexpr std::uint16_t kNoLoopEnd = 0xFFFF;
}  // namespace sample
static_assert(kSampleRecordsOffset + kSampleCount * kSampleRecordBytes == kOrderListOffset);
inline constexpr std::uint32_t kParagraphBytes = 16;

// Patterns: 64 rows of 4 channels of 4 bytes (note, sample and volume, volume and command,
// parameter).
inline constexpr int kRows = 64;
inline constexpr int kChannels = 4;
inline constexpr std::size_t kCellBytes = 4;
inline constexpr std::uint32_t kPatternBytes = kRows * kChannels * kCellBytes;
inline constexpr std::uint8_t kEmptyNote = 0xFF;

}  // namespace formats::stm
