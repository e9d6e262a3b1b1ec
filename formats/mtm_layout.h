// The MTM file layout (little-endian): a 66-byte header, 37-byte sample records, a 128-byte
// order list, stored tracks of 64 rows × 3 bytes, one sequence of 32 track numbers per
// pattern, the comment, then unsigned 8-bit sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::mtm {

inline constexpr std::string_view kSignature = "MTM";
inline constexpr std::size_t kVersionOffset = 3;
inline constexpr std::size_t kTitleOffset = 4;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kTrackCountOffset = 24;   // 16-bit
inline constexpr std::size_t kLastPatternOffset = 26;
inline constexpr std::size_t kLastOrderOffset = 27;
inline constexpr std::size_t kCommentLengthOffset = 28;  // 16-bit
inline constexpr std::size_t kSampleCountOffset = 30;
inline constexpr std::size_t kRowsPerTrackOffset = 32;
inline constexpr std::size_t kChannelCountOffset = 33;
inline constexpr std::size_t kPanPositionsOffset = 34;  // 32 bytes
inline constexpr std::uint32_t kSampleRecordsOffset = 66;

// Sample record.
inline constexpr std::size_t kSampleRecordBytes = 37;
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 22;
inline constexpr std::size_t kLengthOffset = 22;
inline constexpr std::size_t kLoopStartOffset = 26;
inline constexpr std::size_t kLoopEndOffset = 30;
inline constexpr std::size_t kFinetuneOffset = 34;
inline constexpr std::size_t kVolumeOffset = 35;
inline constexpr std::size_t kAttributeOffset = 36;
inline constexpr std::uint8_t kSixteenBit = 1;
}  // namespace sample

inline constexpr std::uint32_t kOrderListBytes = 128;
inline constexpr int kRows = 64;
inline constexpr std::size_t kRowBytes = 3;  // note and sample, sample and effect, parameter
inline constexpr std::uint32_t kTrackBytes = kRows * kRowBytes;
inline constexpr int kSequenceSlots = 32;
inline constexpr std::uint32_t kSequenceBytes = kSequenceSlots * 2;

}  // namespace formats::mtm
