// The OKT (Oktalyzer) file layout: "OKTASONG", then IFF-style chunks of a 4-character name,
// a 32-bit big-endian length and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::okt {

inline constexpr std::string_view kSignature = "OKTASONG";
inline constexpr std::uint32_t kChunksOffset = 8;
inline constexpr std::uint32_t kChunkHeaderBytes = 8;  // name, length
inline constexpr std::size_t kChunkNameBytes = 4;
inline constexpr std::size_t kChunkLengthOffset = 4;

inline constexpr std::string_view kChannelModes = "CMOD";
inline constexpr std::string_view kSampleRecords = "SAMP";
inline constexpr std::string_view kSpeed = "SPEE";
inline constexpr std::string_view kSongLength = "PLEN";
inline constexpr std::string_view kOrders = "PATT";
inline constexpr std::string_view kPatternBody = "PBOD";
inline constexpr std::string_view kSampleBody = "SBOD";

// "SAMP" record (big-endian).
inline constexpr std::size_t kSampleRecordBytes = 32;
namespace sample {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 20;
inline constexpr std::size_t kLengthOffset = 20;
inline constexpr std::size_t kRepeatStartOffset = 24;   // words
inline constexpr std::size_t kRepeatLengthOffset = 26;  // words
inline constexpr std::size_t kVolumeOffset = 29;
}  // namespace sample

// "PBOD": a 16-bit row count, then rows × channels notes of 4 bytes (note, sample, command,
// parameter).
inline constexpr std::size_t kRowCountBytes = 2;
inline constexpr std::size_t kNoteBytes = 4;

}  // namespace formats::okt
