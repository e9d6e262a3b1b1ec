// Builds OKT (Oktalyzer) module files for tests: "OKTASONG" and a list of chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formats::writers {

struct OktChunk {
  std::string name;  // four characters
  std::vector<std::uint8_t> body;
};

struct OktSampleRecord {
  std::string name;
  std::uint32_t length = 0;
  std::uint16_t repeatStartWords = 0;
  std::uint16_t repeatLengthWords = 0;
  std::uint8_t volume = 64;
};

struct OktNote {
  std::uint8_t note = 0;  // 0 = none, 1..36
  std::uint8_t sample = 0;  // 0-based
  std::uint8_t command = 0;
  std::uint8_t parameter = 0;
};

OktChunk oktCmod(int channels);  // 4..8: pairs of the four Amiga channels split as needed
OktChunk oktSamp(const std::vector<OktSampleRecord>& records);
OktChunk oktWord(const std::string& name, unsigned value);  // "SPEE", "SLEN", "PLEN"
OktChunk oktPatt(const std::vector<std::uint8_t>& orders);
// rows x channels notes, row by row
OktChunk oktPbod(unsigned rows, unsigned channels, const std::vector<OktNote>& notes);
OktChunk oktSbod(const std::vector<std::uint8_t>& data);

struct OktSong {
  std::vector<OktChunk> chunks;
  std::size_t minimumSize = 2048;  // a trailing "FILL" chunk of zeros pads the file
};

std::vector<std::uint8_t> writeOkt(const OktSong& song);

}  // namespace formats::writers
