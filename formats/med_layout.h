// The MED file layout ("MMD0" and "MMD1"): a header of big-endian pointers (file offsets,
// 0 = none) to the song structure, the block and sample pointer arrays and the expansion data.
// Blocks hold lines of 3-byte ("MMD0") or 4-byte ("MMD1") notes, track by track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::med {

inline constexpr std::string_view kSignatureMmd0 = "MMD0";
inline constexpr std::string_view kSignatureMmd1 = "MMD1";

// File header.
inline constexpr std::size_t kFileHeaderBytes = 52;
inline constexpr std::size_t kModuleLengthOffset = 4;
inline constexpr std::size_t kSongPointerOffset = 8;
inline constexpr std::size_t kBlockArrayPointerOffset = 16;
inline constexpr std::size_t kSampleArrayPointerOffset = 24;
inline constexpr std::size_t kExpansionPointerOffset = 32;

// Song structure: 63 sample settings of 8 bytes, then the song's numbers.
inline constexpr std::size_t kSongBytes = 788;
inline constexpr std::size_t kSampleSettingBytes = 8;
inline constexpr unsigned kSampleSettings = 63;
namespace setting {
inline constexpr std::size_t kRepeatStartOffset = 0;   // words
inline constexpr std::size_t kRepeatLengthOffset = 2;  // words
inline constexpr std::size_t kVolumeOffset = 6;
inline constexpr std::size_t kTransposeOffset = 7;
}  // namespace setting
inline constexpr std::size_t kBlockCountOffset = 504;
inline constexpr std::size_t kSongLengthOffset = 506;
inline constexpr std::size_t kPlaySequenceOffset = 508;
inline constexpr unsigned kPlaySequenceEntries = 256;
inline constexpr std::size_t kDefaultTempoOffset = 764;
inline constexpr std::size_t kTrackVolumesOffset = 770;  // 16 bytes
inline constexpr std::size_t kTrackVolumes = 16;
inline constexpr std::size_t kMasterVolumeOffset = 786;
inline constexpr std::size_t kSampleCountOffset = 787;
static_assert(kSampleSettings * kSampleSettingBytes == kBlockCountOffset);
static_assert(kSampleCountOffset + 1 == kSongBytes);

// Expansion data (the part that is read).
inline constexpr std::size_t kExpansionBytes = 81;
inline constexpr std::size_t kInstrumentInfoPointerOffset = 20;
inline constexpr std::size_t kInstrumentInfoCountOffset = 25;
inline constexpr std::size_t kInstrumentInfoSizeOffset = 27;
inline constexpr std::uint32_t kInstrumentInfoBytes = 42;  // one sample name each

// Sample at its pointer: length (32 bits), type (16 bits: 0 = a plain sample, 1 to 7 = several
// octaves of one sound stored one after another, negative = synthetic), the data.
inline constexpr std::uint32_t kSampleHeadBytes = 6;
inline constexpr std::size_t kSampleTypeOffset = 4;
inline constexpr std::int16_t kFirstMultiOctaveType = 1;
inline constexpr std::int16_t kLastMultiOctaveType = 7;

// Blocks: "MMD0" tracks (8 bits) and lines − 1 (8 bits); "MMD1" tracks (16 bits), lines − 1
// (16 bits) and a 32-bit pointer that is not read.
inline constexpr std::size_t kMmd0BlockHeaderBytes = 2;
inline constexpr std::size_t kMmd1BlockHeaderBytes = 8;
inline constexpr std::size_t kMmd0NoteBytes = 3;
inline constexpr std::size_t kMmd1NoteBytes = 4;

}  // namespace formats::med
