// Builds ULT files for tests: signature with version, title, song text, sample records of the
// version's size, order list, counts, pan bytes and channel-major packed pattern columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formats::writers {

struct UltSample {
  std::string name;
  std::string fileName;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint32_t sizeStart = 0;
  std::uint32_t sizeEnd = 0;  // sizeEnd - sizeStart bytes of data follow the patterns
  std::uint8_t volume = 255;
  std::uint8_t flags = 0;
  std::uint16_t middleCHz = 8363;  // version "004" on
  std::uint16_t finetune = 0;
  std::vector<std::uint8_t> data;  // written as given, whatever the sizes say
};

// One packed event; a repeat other than 1 (or forceMarker) writes the 0xFC form.
struct UltEvent {
  std::uint8_t note = 0;
  std::uint8_t sample = 0;
  std::uint8_t effects = 0;     // two commands: the low nibble's and the high nibble's
  std::uint8_t parameter = 0;   // of the low nibble's command
  std::uint8_t parameter2 = 0;  // of the high nibble's command
  std::uint8_t repeat = 1;
  bool forceMarker = false;
};

std::vector<std::uint8_t> ultEvents(const std::vector<UltEvent>& events);
// A column of 64 empty rows in one repeat.
std::vector<std::uint8_t> ultEmptyColumn();

struct UltFile {
  std::string version = "004";
  std::string title;
  std::vector<std::string> textLines;
  std::vector<UltSample> samples;
  std::vector<std::uint8_t> orders = {0};  // the rest of the 256 entries is 0xFF
  unsigned channels = 1;             // 1..256
  unsigned patterns = 1;             // 1..256
  std::uint8_t pan = 7;
  // columns[channel][pattern]: packed bytes; missing columns are written empty.
  std::vector<std::vector<std::vector<std::uint8_t>>> columns;

  std::vector<std::uint8_t> build() const;
};

}  // namespace formats::writers
