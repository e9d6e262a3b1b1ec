// Builds MOD files in memory: title, sample records, song length, restart byte, orders,
// signature, patterns note by note, sample data and the optional trailer mark, in the 31- or
// the 15-sample form. Used by the reader and converter tests and by the demo song's composer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formats/mod_layout.h"

namespace formats::writers {

struct ModSampleRecord {
  std::string name;
  std::uint16_t lengthWords = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loopStartWords = 0;
  std::uint16_t loopLengthWords = 0;
  std::vector<std::uint8_t> data;  // see SampleFill
};

struct ModNote {
  std::uint16_t period = 0;     // 12 bits, 0 = none
  std::uint8_t instrument = 0;  // 0..31
  std::uint8_t effect = 0;      // nibble
  std::uint8_t parameter = 0;
};

// The 4 bytes of a note.
std::array<std::uint8_t, mod::kNoteBytes> modNoteBytes(const ModNote& note);

// Sample bytes a test can recognise: seed, seed + 7, seed + 14, ...
std::vector<std::uint8_t> rampData(std::size_t bytes, std::uint8_t seed);

// What a record's data becomes in the file.
enum class SampleFill {
  ramp,   // the data as it is, or without data rampData of the length seeded with the record's index
  zeros,  // the data cut or padded with zeros to the length
};

class ModWriter {
 public:
  explicit ModWriter(std::string signature = std::string(mod::kSignatureMK), int channels = 4)
      : signature(std::move(signature)), channels(channels) {}

  std::string title = "test song";
  std::string signature;  // empty: the 15-sample form
  int channels;
  std::uint8_t songLength = 1;
  std::uint8_t restart = 0;
  std::array<std::uint8_t, mod::kOrderEntries> orders{};
  std::array<ModSampleRecord, mod::kSampleCount> samples{};
  SampleFill sampleFill = SampleFill::ramp;
  bool writeSampleData = true;
  bool trailer = false;
  std::uint8_t trailerTag = 0x42;

  // Pattern (0-based), row 0..63, channel from 1; every other note is empty.
  void note(int pattern, int row, int channel, const ModNote& n) { notes_[{pattern, row, channel}] = modNoteBytes(n); }
  void rawNote(int pattern, int row, int channel, std::array<std::uint8_t, mod::kNoteBytes> bytes) {
    notes_[{pattern, row, channel}] = bytes;
  }

  bool fifteenSamples() const { return signature.empty(); }
  // "FLT8" files store each 8-channel pattern as two 4-channel halves, and their orders name
  // halves: entries 2n and 2n + 1 both mean pattern n.
  bool storedInHalves() const { return signature == mod::kSignatureFLT8; }
  // Patterns written: up to the one the highest of all 128 order entries names.
  int patternCount() const;
  std::size_t patternDataOffset() const { return fifteenSamples() ? mod::kOldPatternDataOffset : mod::kPatternDataOffset; }
  std::size_t patternBytes() const { return std::size_t{mod::kRowsPerPattern} * static_cast<std::size_t>(channels) * mod::kNoteBytes; }

  std::vector<std::uint8_t> bytes() const;

 private:
  std::map<std::tuple<int, int, int>, std::array<std::uint8_t, mod::kNoteBytes>> notes_;
};

// A 4-channel "M.K." song of one pattern, played at speed 6 and tempo 125 (0.12 s a row): a
// looped square tone (sample 1, 64 bytes) struck on channel 1 in row 0, and a pattern break on
// channel 2 in row `rows` - 1 that ends the song there (none for 64 rows).
std::vector<std::uint8_t> loopedToneMod(int rows);

}  // namespace formats::writers
