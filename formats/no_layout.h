// The "NO" file layout (little-endian): a 299-byte header, 63 sample records of 46 bytes,
// patterns of 64 rows × channels × 4-byte cells with packed bit fields (0xFF marks an empty
// field), then unsigned 8-bit sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::no {

inline constexpr std::string_view kSignature{"NO\0\0\x14", 5};
inline constexpr std::size_t kTitleOffset = 5;
inline constexpr std::size_t kTitleBytes = 29;
inline constexpr std::size_t kPatternCountOffset = 34;
inline constexpr std::size_t kChannelCountOffset = 36;
inline constexpr std::size_t kOrdersOffset = 43;
inline constexpr std::size_t kOrderEntries = 128;  // 0xFF ends the list
inline constexpr std::uint32_t kSampleRecordsOffset = 299;
inline constexpr std::size_t kSampleRecordBytes = 46;
inline constexpr std::uint16_t kSampleCount = 63;

namespace sample {
inline constexpr std::size_t kNameOffset = 1;
inline constexpr std::size_t kNameBytes = 30;
inline constexpr std::size_t kVolumeOffset = 31;
inline constexpr std::size_t kRateOffset = 32;  // 16-bit: the sample's rate at middle C
inline constexpr std::size_t kLengthOffset = 34;
inline constexpr std::size_t kLoopStartOffset = 38;
inline constexpr std::size_t kLoopLengthOffset = 42;
}  // namespace sample

inline constexpr int kRows = 64;
inline constexpr std::size_t kCellBytes = 4;
inline constexpr std::uint8_t kEmptyField = 0xFF;

}  // namespace formats::no
