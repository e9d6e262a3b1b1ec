// The AMF file layout: the sound kit's module record written to disk (little-endian). A header
// whose length depends on the version, the positions, the instruments (the 65-byte record of
// the module record from version 10 on, a 59-byte one before), the track map, the stored
// tracks of 3-byte events, then the unsigned 8-bit sample data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::amf {

inline constexpr std::string_view kSignature = "AMF";
inline constexpr std::size_t kVersionOffset = 3;
inline constexpr std::array<std::uint8_t, 6> kVersionsRead = {1, 8, 9, 10, 11, 14};
inline constexpr std::size_t kNameOffset = 4;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kInstrumentCountOffset = 36;
inline constexpr std::size_t kPositionCountOffset = 37;
inline constexpr std::size_t kTrackCountOffset = 38;     // 16-bit
inline constexpr std::size_t kChannelCountOffset = 40;   // versions 9, 11 and 14
inline constexpr std::size_t kPanningOffset = 41;        // 16 signed bytes, versions 9, 11 and 14
inline constexpr std::size_t kPanningBytes = 16;
inline constexpr std::size_t kExtraPanningOffset = 57;   // 16 more, version 14, not used
inline constexpr std::size_t kTempoOffset = 73;          // version 14
inline constexpr std::size_t kSpeedOffset = 74;          // version 14

// Where the header ends.
inline constexpr std::size_t kShortHeaderBytes = 40;    // versions 1, 8 and 10
inline constexpr std::size_t kPanningHeaderBytes = 57;  // versions 9 and 11
inline constexpr std::size_t kFullHeaderBytes = 75;     // version 14

constexpr bool isVersionRead(std::uint8_t version) {
  for (std::uint8_t v : kVersionsRead)
    if (v == version) return true;
  return false;
}
constexpr bool hasChannelCount(std::uint8_t version) { return version == 9 || version == 11 || version == 14; }
constexpr bool hasTempoAndSpeed(std::uint8_t version) { return version == 14; }
constexpr bool hasPositionRowCounts(std::uint8_t version) { return version == 14; }
constexpr bool hasFullInstrumentRecords(std::uint8_t version) { return version >= 10; }
// Version 1 counts a track's events without the end marker, whose 3 bytes follow all the same.
constexpr bool countsEndMarker(std::uint8_t version) { return version != 1; }
constexpr std::size_t headerBytes(std::uint8_t version) {
  return version == 14 ? kFullHeaderBytes : hasChannelCount(version) ? kPanningHeaderBytes : kShortHeaderBytes;
}

// Position: (version 14) a 16-bit row count, then one 16-bit track number per channel from 1
// (0 = empty track).
inline constexpr std::size_t kRowCountBytes = 2;
inline constexpr std::size_t kTrackNumberBytes = 2;

// Instrument record of versions 10, 11 and 14: the module record's 65-byte instrument, with the
// sample number (from 1, 0 for none) in the low 16 bits of the sample field.
inline constexpr std::size_t kInstrumentBytes = 65;
namespace instrument {
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kNameOffset = 1;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kFileNameOffset = 33;
inline constexpr std::size_t kFileNameBytes = 13;
inline constexpr std::size_t kSampleOffset = 46;
inline constexpr std::size_t kLengthOffset = 50;     // 32-bit
inline constexpr std::size_t kRateOffset = 54;       // 16-bit
inline constexpr std::size_t kVolumeOffset = 56;
inline constexpr std::size_t kLoopStartOffset = 57;  // 32-bit
inline constexpr std::size_t kLoopEndOffset = 61;    // 32-bit, 0 = no loop
}  // namespace instrument
static_assert(instrument::kLoopEndOffset + 4 == kInstrumentBytes);

// Instrument record of versions 1, 8 and 9.
inline constexpr std::size_t kOldInstrumentBytes = 59;
namespace old_instrument {
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kNameOffset = 1;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kFileNameOffset = 33;
inline constexpr std::size_t kFileNameBytes = 13;
inline constexpr std::size_t kSampleOffset = 46;     // 32-bit sample number
inline constexpr std::size_t kLengthOffset = 50;     // 16-bit
inline constexpr std::size_t kRateOffset = 52;       // 16-bit
inline constexpr std::size_t kVolumeOffset = 54;
inline constexpr std::size_t kLoopStartOffset = 55;  // 16-bit
inline constexpr std::size_t kLoopEndOffset = 57;    // 16-bit, 0xFFFF = no loop
inline constexpr std::uint16_t kNoLoopEnd = 0xFFFF;
}  // namespace old_instrument
static_assert(old_instrument::kLoopEndOffset + 2 == kOldInstrumentBytes);

// Stored track: event count (16-bit), one byte not used, then events of row, code, argument.
inline constexpr std::size_t kTrackHeadBytes = 3;
inline constexpr std::size_t kEventBytes = 3;
inline constexpr std::uint8_t kEndMarker = 0xFF;  // the event 0xFF, 0xFF, 0xFF ends a track

}  // namespace formats::amf
