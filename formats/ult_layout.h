// The ULT file layout (little-endian): signature and version, title, song text lines, sample
// records whose size depends on the version, the order list, channel and pattern counts, pan
// bytes (version "003" on), pattern data stored channel by channel as run-length packed
// events, then signed 8-bit sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::ult {

inline constexpr std::string_view kSignature = "MAS_UTrack_V";
inline constexpr std::size_t kVersionOffset = 12;  // three digits: "001" to "004"
inline constexpr std::size_t kVersionBytes = 3;
inline constexpr std::string_view kFirstVersionWithPans = "003";
inline constexpr std::string_view kFirstVersionWithWideRecords = "004";
inline constexpr std::size_t kTitleOffset = 15;
inline constexpr std::size_t kTitleBytes = 32;
inline constexpr std::size_t kTextLineCountOffset = 47;
inline constexpr std::uint32_t kTextOffset = 48;
inline constexpr std::uint32_t kTextLineBytes = 32;
// Then: sample count (1 byte), the records, the order list, channels − 1, patterns − 1.

inline constexpr std::size_t kNarrowRecordBytes = 64;  // versions up to "003"
inline constexpr std::size_t kWideRecordBytes = 66;    // "004" on: a middle-C rate before the finetune
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kFileNameOffset = 32;
inline constexpr std::size_t kFileNameBytes = 12;
inline constexpr std::size_t kLoopStartOffset = 44;
inline constexpr std::size_t kLoopEndOffset = 48;
inline constexpr std::size_t kSizeStartOffset = 52;
inline constexpr std::size_t kSizeEndOffset = 56;
inline constexpr std::size_t kVolumeOffset = 60;
inline constexpr std::size_t kFlagsOffset = 61;
inline constexpr std::size_t kMiddleCRateOffset = 62;  // wide records only
}  // namespace sample

inline constexpr std::uint32_t kOrderBytes = 256;
inline constexpr std::uint8_t kUnusedOrder = 0xFF;
inline constexpr int kRows = 64;
// An event: note, sample, effects, parameter, second parameter; preceded by the repeat marker
// and a count when it fills several rows. The effects byte holds two commands: the low nibble
// goes with the parameter, the high nibble with the second parameter.
inline constexpr std::uint8_t kRepeatMarker = 0xFC;
inline constexpr std::size_t kEventBytes = 5;
inline constexpr std::size_t kNoteOffset = 0;
inline constexpr std::size_t kSampleOffset = 1;
inline constexpr std::size_t kEffectsOffset = 2;
inline constexpr std::size_t kParameterOffset = 3;
inline constexpr std::size_t kSecondParameterOffset = 4;

}  // namespace formats::ult
