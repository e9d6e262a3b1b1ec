// Builds STM module files for tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats::writers {

struct StmSample {
  std::string name;
  std::vector<std::uint8_t> data;
  std::optional<std::uint16_t> length;  // defaults to the data size
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = 0xFFFF;       // with loop start 0: no loop
  std::uint8_t volume = 64;
  std::uint16_t rate = 8448;
};

struct StmCell {
  std::uint8_t b0 = 0xFF;
  std::uint8_t b1 = 0x01;  // no instrument, volume 65 (none) with b2 = 0x80
  std::uint8_t b2 = 0x80;
  std::uint8_t b3 = 0;
};

// octave 0..7, semitone 0..11, instrument 0..31, volume 0..65 (65: none), command 0..15
StmCell stmCell(std::uint8_t noteByte, int instrument, int volume, int command = 0, std::uint8_t parameter = 0);

struct StmPattern {
  std::array<StmCell, 64 * 4> cells{};
  StmCell& at(int row, int channel) { return cells[static_cast<std::size_t>(row * 4 + channel)]; }  // 0-based
};

enum class StmSampleLayout {
  paragraphs,  // each sample starts on a 16-byte boundary named by its record (real files)
  packed,      // samples follow each other directly; the position words stay 0
};

struct StmSong {
  std::string title;
  std::string tracker = "!Scream!";
  std::uint8_t speedByte = 0x60;
  std::vector<std::uint8_t> orders;  // the rest of the 128 entries is 99
  std::vector<StmSample> samples;    // at most 31
  std::vector<StmPattern> patterns;
  StmSampleLayout sampleLayout = StmSampleLayout::paragraphs;
  std::size_t minimumSize = 2048;
};

std::vector<std::uint8_t> writeStm(const StmSong& song);

}  // namespace formats::writers
