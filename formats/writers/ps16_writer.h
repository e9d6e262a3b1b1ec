// Builds "PS16" modules for tests: 747-byte header, patterns of packed per-channel event lists,
// delta-coded sample data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats::writers {

struct Ps16Sample {
  std::uint8_t volume = 64;
  std::uint32_t length = 0;  // the 32-bit field at offset 2
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
  std::vector<std::uint8_t> data;  // written as given (already delta-coded)
};

// One event; row < 0 writes the 3-byte form (the row after the previous event).
struct Ps16Event {
  int row = -1;
  std::uint8_t note = 0;        // 0..63
  std::uint8_t instrument = 0;  // 0..31
  std::uint8_t command = 0;     // MOD effect nibble
  std::uint8_t parameter = 0;
};

std::vector<std::uint8_t> ps16ChannelList(const std::vector<Ps16Event>& events);

struct Ps16Pattern {
  std::uint8_t rows = 64;
  // Body: the 16 channel lists one after another; fewer lists are completed with empty ones.
  std::vector<std::vector<std::uint8_t>> channelLists;
  std::optional<std::vector<std::uint8_t>> rawBody;  // used instead of the lists when set
  int sizeOverride = -1;              // a size field that lies
};

struct Ps16File {
  std::string title;
  int patternCountOverride = -1;  // byte 86; the pattern count when negative
  std::uint8_t songLength = 1;
  std::vector<std::uint8_t> orders;  // up to 128, 0-based
  std::vector<Ps16Sample> samples;   // up to 31
  std::vector<Ps16Pattern> patterns;

  std::vector<std::uint8_t> build() const;
};

// Delta coding as the format stores samples: each byte minus the one before it.
std::vector<std::uint8_t> deltaEncode(const std::vector<std::int8_t>& samples);

}  // namespace formats::writers
