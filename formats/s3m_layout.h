// The S3M file layouts (little-endian). Two header layouts exist: the usual one ("SCRM" at
// 44, orders at 0x60 followed by the instrument and pattern paragraph tables) and an early one
// ("SCRM" at 60, the order block and both tables at paragraphs the header names). Both share
// the 80-byte instrument record and the packed patterns. A paragraph is 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::s3m {

inline constexpr std::uint32_t kParagraphBytes = 16;
inline constexpr std::string_view kSignature = "SCRM";

// --- Usual header layout.
inline constexpr std::size_t kSignatureOffset = 0x2C;
inline constexpr std::size_t kTitleOffset = 0;
inline constexpr std::size_t kTitleBytes = 28;
inline constexpr std::size_t kOrderCountOffset = 0x20;
inline constexpr std::size_t kInstrumentCountOffset = 0x22;
inline constexpr std::size_t kPatternCountOffset = 0x24;
inline constexpr std::size_t kGlobalVolumeOffset = 0x30;
inline constexpr std::size_t kSpeedOffset = 0x31;
inline constexpr std::size_t kTempoOffset = 0x32;
inline constexpr std::size_t kChannelSettingsOffset = 0x40;  // 32 bytes
inline constexpr std::size_t kOrderListOffset = 0x60;        // then the two paragraph tables

// --- Early header layout.
namespace early {
inline constexpr std::size_t kSignatureOffset = 0x3C;
inline constexpr std::size_t kTitleOffset = 0;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kVersionOffset = 0x1C;            // packed patterns carry a length word above 14
inline constexpr std::size_t kPatternTableOffset = 0x20;       // paragraph of the pattern paragraph table
inline constexpr std::size_t kInstrumentTableOffset = 0x22;    // paragraph of the instrument paragraph table
inline constexpr std::size_t kOrderBlockOffset = 0x24;         // paragraph of the order block
inline constexpr std::size_t kGlobalVolumeOffset = 0x2A;
inline constexpr std::size_t kSpeedOffset = 0x2B;              // high nibble
inline constexpr std::size_t kPatternCountOffset = 0x30;
inline constexpr std::size_t kInstrumentCountOffset = 0x32;
inline constexpr std::size_t kOrderCountOffset = 0x34;         // order records plus 1
inline constexpr std::uint32_t kOrderBlockSkip = 32;           // bytes before the first order record
inline constexpr std::uint32_t kOrderRecordBytes = 5;          // the pattern number comes first
inline constexpr std::uint8_t kLastVersionWithoutLengthWord = 14;
}  // namespace early

// --- Instrument record (both layouts).
inline constexpr std::size_t kInstrumentBytes = 80;
namespace instrument {
inline constexpr std::size_t kTypeOffset = 0x00;           // 1 = sample
inline constexpr std::size_t kFileNameOffset = 0x01;
inline constexpr std::size_t kFileNameBytes = 12;
inline constexpr std::size_t kDataParagraphOffset = 0x0E;
inline constexpr std::size_t kLengthOffset = 0x10;
inline constexpr std::size_t kLoopBeginOffset = 0x14;
inline constexpr std::size_t kLoopEndOffset = 0x18;
inline constexpr std::size_t kVolumeOffset = 0x1C;
inline constexpr std::size_t kPackOffset = 0x1E;           // 4: 4-bit delta-packed data
inline constexpr std::size_t kFlagsOffset = 0x1F;          // nonzero: looped
inline constexpr std::size_t kRateOffset = 0x20;           // middle-C rate (32-bit; 16 bits are read)
inline constexpr std::size_t kNameOffset = 0x30;
inline constexpr std::size_t kNameBytes = 22;              // read of the 28 stored
inline constexpr std::size_t kStoredNameBytes = 28;
inline constexpr std::size_t kRecordSignatureOffset = 0x4C;  // "SCRS"
inline constexpr std::uint8_t kSampleType = 1;
// Pack byte 4: a table of 16 signed steps, then two steps a byte, low nibble first, summed
// from 0 (L/2 bytes, rounded up, for L samples).
inline constexpr std::uint8_t kPackedDelta4 = 4;
}  // namespace instrument

// --- Packed patterns: an optional 16-bit length word (counting itself), then events of a flag
// byte (channel in the low 5 bits; 0x20 note and instrument follow, 0x40 volume, 0x80 command
// and info), a flag of 0 ending each row.
inline constexpr int kRows = 64;
inline constexpr std::uint32_t kMaxPackedBytes = 5000;
inline constexpr std::uint8_t kFlagChannel = 31;
inline constexpr std::uint8_t kFlagNote = 0x20;
inline constexpr std::uint8_t kFlagVolume = 0x40;
inline constexpr std::uint8_t kFlagCommand = 0x80;
inline constexpr std::uint8_t kOrderMarker = 0xFE;
inline constexpr std::uint8_t kOrderEnd = 0xFF;

}  // namespace formats::s3m
