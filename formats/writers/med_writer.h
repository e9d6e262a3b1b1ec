// Builds MED modules ("MMD0" and "MMD1") for tests: header, song structure, block and sample
// pointer arrays, blocks, samples, expansion data and instrument names, all reached by pointers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats::writers {

struct MedSample {
  bool present = true;  // false: a zero sample pointer
  std::uint16_t repeatStartWords = 0;
  std::uint16_t repeatLengthWords = 0;
  std::uint8_t volume = 64;
  std::uint8_t transpose = 0;
  std::int16_t type = 0;  // negative: synthetic instrument
  std::vector<std::uint8_t> data;
  std::int64_t lengthOverride = -1;  // a length field that lies
  std::string name;
};

struct MedBlock {
  unsigned tracks = 4;
  unsigned lines = 64;
  // lines x tracks cells of 3 ("MMD0") or 4 ("MMD1") bytes, line by line; short means zeros.
  std::vector<std::uint8_t> cells;
};

// Cell bytes; the instrument's bits 4 and 5 sit in bits 7 and 6 of the first byte.
std::array<std::uint8_t, 3> mmd0Cell(unsigned note, unsigned instrument, unsigned command, unsigned parameter);
std::array<std::uint8_t, 4> mmd1Cell(unsigned note, unsigned instrument, unsigned command, unsigned parameter);

// Where build() put each structure, for tests that corrupt one of them afterwards.
struct MedLayout {
  std::uint32_t song = 0;
  std::uint32_t blockArray = 0;
  std::uint32_t sampleArray = 0;
  std::uint32_t expansion = 0;
  std::uint32_t instrumentInfo = 0;
  std::vector<std::uint32_t> blocks;
  std::vector<std::uint32_t> samples;
};

struct MedFile {
  bool mmd1 = false;
  std::vector<std::uint8_t> playSequence = {0};
  int songLengthOverride = -1;
  int blockCountOverride = -1;
  std::array<std::uint8_t, 16> trackVolumes{64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64};
  std::uint8_t masterVolume = 64;
  std::vector<MedSample> samples;  // their count goes to byte 787
  std::vector<MedBlock> blocks;
  bool expansion = true;
  bool instrumentInfo = true;

  std::vector<std::uint8_t> build(MedLayout* layout = nullptr) const;
};

}  // namespace formats::writers
