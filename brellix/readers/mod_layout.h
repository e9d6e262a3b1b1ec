// The MOD file layout (31-sample form; the 15-sample form is moved onto it in the header
// buffer). Multi-byte numbers are big-endian, lengths in 16-bit words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brellix::mod {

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
inline constexpr std::size_t kPatternDataOffset = 1084;

// The 15-sample form: song length, restart byte and orders follow the 15th record.
inline constexpr int kOldSampleCount = 15;
inline constexpr std::size_t kOldSongLengthOffset = 470;
inline constexpr std::size_t kOldPatternDataOffset = 600;

// Sample record fields.
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 22;
inline constexpr std::size_t kLengthOffset = 22;
inline constexpr std::size_t kFinetuneOffset = 24;
inline constexpr std::size_t kVolumeOffset = 25;
inline constexpr std::size_t kLoopStartOffset = 26;
inline constexpr std::size_t kLoopLengthOffset = 28;

inline constexpr int kRowsPerPattern = 64;
inline constexpr std::size_t kNoteBytes = 4;

// Optional mark after the last sample's data, followed by one more byte.
inline constexpr std::array<std::uint8_t, 7> kTrailerMark = {0x00, 0x11, 0x55, 0x33, 0x22, 0x11, 0x01};

}  // namespace brellix::mod
