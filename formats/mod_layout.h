// The MOD file layout: a 1084-byte header (title, 31 sample records, song length, restart
// byte, 128 orders, signature), patterns of 64 rows × channels × 4-byte notes, then the
// signed 8-bit sample data. Numbers are big-endian, sample lengths and loops in 16-bit words.
// A file without a known signature is the 15-sample form: 15 records, the song length,
// restart byte and orders right after them, and the patterns from 600.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::mod {

inline constexpr std::size_t kTitleOffset = 0;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kSampleRecordsOffset = 20;
inline constexpr std::size_t kSampleRecordBytes = 30;
inline constexpr int kSampleCount = 31;
inline constexpr std::size_t kSongLengthOffset = 950;
inline constexpr std::size_t kRestartOffset = 951;
inline constexpr std::size_t kOrderTableOffset = 952;
inline constexpr int kOrderEntries = 128;
inline constexpr std::size_t kSignatureOffset = 1080;
inline constexpr std::size_t kSignatureBytes = 4;
inline constexpr std::size_t kHeaderBytes = 1084;
inline constexpr std::size_t kPatternDataOffset = kHeaderBytes;

// Signatures at kSignatureOffset and what they announce.
inline constexpr std::string_view kSignatureMK = "M.K.";    // 4 channels (8 in a ".WOW" file)
inline constexpr std::string_view kSignatureMAndK = "M&K!";  // written by some trackers for "M.K."
inline constexpr std::string_view kSignatureFLT4 = "FLT4";  // 4 channels
inline constexpr std::string_view kSignatureFLT8 = "FLT8";  // 8 channels, stored as two 4-channel patterns
inline constexpr std::string_view kSignature6CHN = "6CHN";  // 6 channels
inline constexpr std::string_view kSignature8CHN = "8CHN";  // 8 channels
inline constexpr std::string_view kWowExtension = ".WOW";

// The 15-sample form: song length, restart byte and orders follow the 15th record.
inline constexpr int kOldSampleCount = 15;
inline constexpr std::size_t kOldSongLengthOffset = kSampleRecordsOffset + kOldSampleCount * kSampleRecordBytes;  // 470
inline constexpr std::size_t kOldSongBytes = 2 + kOrderEntries;                                                     // 130
inline constexpr std::size_t kOldPatternDataOffset = kOldSongLengthOffset + kOldSongBytes;                        // 600
static_assert(kOldPatternDataOffset == 600);

// Sample record fields.
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 22;
inline constexpr std::size_t kLengthOffset = 22;      // words
inline constexpr std::size_t kFinetuneOffset = 24;
inline constexpr std::size_t kVolumeOffset = 25;      // 0..64
inline constexpr std::size_t kLoopStartOffset = 26;   // words
inline constexpr std::size_t kLoopLengthOffset = 28;  // words; 1 word means no loop
}  // namespace sample
static_assert(sample::kLoopLengthOffset + 2 == kSampleRecordBytes);
static_assert(kSampleRecordsOffset + kSampleCount * kSampleRecordBytes == kSongLengthOffset);
static_assert(kOrderTableOffset + kOrderEntries == kSignatureOffset);

inline constexpr int kRowsPerPattern = 64;
// A note: bytes 0-1 hold the high sample bits (0x10 of byte 0) and the 12-bit period, byte 2
// the low sample bits (high nibble) and the effect (low nibble), byte 3 the effect parameter.
inline constexpr std::size_t kNoteBytes = 4;

// Optional mark after the last sample's data, followed by one more byte.
inline constexpr std::array<std::uint8_t, 7> kTrailerMark = {0x00, 0x11, 0x55, 0x33, 0x22, 0x11, 0x01};

}  // namespace formats::mod
