// The 1084-byte block at the start of a MOD file, as the converter reads it: title, 31 sample
// records, song length, orders and signature, and the channel count the signature gives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/mod_layout.h"

namespace brastel {

// One sample record (30 bytes, numbers big-endian, lengths in 16-bit words).
struct ModSample {
  std::array<std::uint8_t, formats::mod::sample::kNameBytes> name{};
  std::uint16_t lengthWords = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint16_t loopStartWords = 0;
  std::uint16_t loopLengthWords = 0;
};

// How the pattern data that follows the header is laid out.
struct ModLayout {
  int channels = 4;
  bool fifteenSample = false;  // no known signature: the header is rewritten, patterns start at 600
  std::size_t patternBytes() const {
    return static_cast<std::size_t>(formats::mod::kRowsPerPattern) * static_cast<std::size_t>(channels) * formats::mod::kNoteBytes;
  }
};

struct ModHeader {
  std::array<std::uint8_t, formats::mod::kHeaderBytes> bytes{};

  std::string_view signature() const;
  std::span<const std::uint8_t, formats::mod::kTitleBytes> title() const;
  std::uint8_t songLength() const { return bytes[formats::mod::kSongLengthOffset]; }
  std::uint8_t restart() const { return bytes[formats::mod::kRestartOffset]; }
  std::span<const std::uint8_t, formats::mod::kOrderEntries> orders() const;
  // Sample `number` counted from 1 to 31.
  ModSample sample(int number) const;
  // The largest of all 128 order entries, also those beyond the song length.
  std::uint8_t highestPattern() const;
  // Turns a 15-sample header into the 31-sample form: song length, restart byte and orders
  // move to their 31-sample offsets and sample records 16 to 31 become empty.
  void rewriteFifteenSample();
};

// Channel count by signature. "M.K.", "FLT4": 4; "6CHN": 6; "8CHN": 8; "M.K." in a file whose
// name ends in ".WOW": 8. Anything else is a 15-sample file of 4 channels.
ModLayout layoutOf(const ModHeader& header, bool wowFile);

// True when `path` names a file with the extension ".WOW" (any case).
bool hasWowExtension(std::string_view path);

}  // namespace brastel
