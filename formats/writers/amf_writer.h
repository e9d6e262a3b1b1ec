// Builds AMF files (the sound kit's module record on disk) for tests, in every version the
// kit reads: the header of the version, the positions, the instruments (65-byte records, or
// the 59-byte ones of versions 1, 8 and 9), the track map, the stored tracks and the samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats::writers {

struct AmfInstrument {
  std::uint8_t type = 1;
  std::string name;
  std::string fileName;
  std::uint16_t sampleNumber = 0;  // from 1; 0 names none
  std::uint32_t length = 0;
  std::uint16_t rate = 8368;
  std::uint8_t volume = 64;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;  // 0: no loop (written as 0xFFFF in the 59-byte record)
};

struct AmfEvent {
  std::uint8_t row, code, argument;
};

struct AmfFile {
  std::uint8_t version = 14;
  std::string name;
  std::uint8_t channels = 4;                  // written from version 9 on (and by `wideHeader`)
  std::array<std::uint8_t, 16> channelBytes{};  // the 16 bytes at 41: panning, or a channel order
  std::uint8_t tempo = 125, speed = 6;         // version 14
  // Version 10 as real files store it: the 57-byte header of version 9.
  bool wideHeader = false;
  // Version 10 with its older 59-byte instrument records (32-bit length, loop start only).
  bool oldRecords = false;
  struct Position {
    std::uint16_t rows = 64;  // version 14
    std::vector<std::uint16_t> tracks;  // one per channel
  };
  std::vector<Position> positions;
  std::vector<AmfInstrument> instruments;
  std::vector<std::uint16_t> trackMap;                 // stored track of each track number
  std::vector<std::vector<AmfEvent>> storedTracks;     // events without the end marker
  std::vector<std::vector<std::uint8_t>> samples;      // blocks of sample numbers 1, 2, ...

  std::vector<std::uint8_t> build() const;
};

}  // namespace formats::writers
