// Reads a FAR file back for the converter's tests, field by field, without the converter's
// code: header, the patterns in the order the length table gives, sample map, records, data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brastel::test {

// Holds one pattern's two leading bytes and its 4-byte cells; `rows()` divides the cell count by
// 16, so a trailing partial row is not counted, and `cell(row, channel)` reads entry row * 16 +
// channel, channel running 0 to 15.
struct FarPatternView {
  std::uint16_t tableLength = 0;
  std::uint8_t breakLocation = 0;
  std::uint8_t tempo = 0;
  std::vector<std::array<std::uint8_t, 4>> cells;  // rows × 16
  int rows() const { return static_cast<int>(cells.size() / 16); }
  const std::array<std::uint8_t, 4>& cell(int row, int channel) const { return cells[static_cast<std::size_t>(row * 16 + channel)]; }
};

struct FarSampleView {
  int slot = 0;
  std::array<std::uint8_t, 32> name{};
  std::uint32_t length = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint32_t repeatStart = 0;
  std::uint32_t repeatEnd = 0;
  std::uint8_t type = 0;
  std::uint8_t loopMode = 0;
  std::vector<std::uint8_t> data;
};

struct FarView {
  std::vector<std::uint8_t> header;  // the first 889 bytes as written
  std::uint16_t headerLength = 0;
  std::array<std::uint8_t, 256> orders{};
  std::uint8_t patternCount = 0;
  std::uint8_t songLength = 0;
  std::uint8_t loopTo = 0;
  std::array<std::uint16_t, 256> patternLengths{};
  std::vector<FarPatternView> patterns;  // one per nonzero table entry, in number order
  std::array<std::uint8_t, 8> sampleMap{};
  std::vector<FarSampleView> samples;
  std::size_t bytesLeftOver = 0;  // after the last sample's data
};

// Empty when the file ends inside a field.
inline std::optional<FarView> readFarView(const std::vector<std::uint8_t>& file) {
  std::size_t at = 0;
  bool ok = true;
  // Once a read would pass the end, `ok` stays false and every later read returns 0, so one check
  // of `ok` after a group of reads catches any overrun in it.
  auto need = [&](std::size_t n) {
    if (at + n > file.size()) ok = false;
    return ok;
  };
  auto u8 = [&]() -> std::uint8_t { return need(1) ? file[at++] : 0; };
  // Little-endian: bytes 0x79 0x03 give 0x0379 = 889.
  auto u16 = [&]() -> std::uint16_t {
    std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
  };
  auto u32 = [&]() -> std::uint32_t {
    std::uint32_t lo = u16();
    return lo | (std::uint32_t{u16()} << 16);
  };
  FarView view;
  // The fixed part must reach the text-length field at offsets 96 and 97.
  if (!need(98)) return std::nullopt;
  view.header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(889, file.size())));
  at = 47;
  view.headerLength = u16();
  at = 96;
  const std::uint16_t textLength = u16();
  // The 256-byte order table follows the text, so a text length of 20 puts the orders at 118 and
  // the pattern-length table at 377.
  at = 98 + std::size_t{textLength};
  for (auto& o : view.orders) o = u8();
  view.patternCount = u8();
  view.songLength = u8();
  view.loopTo = u8();
  for (auto& l : view.patternLengths) l = u16();
  if (!ok) return std::nullopt;
  // Pattern data starts at the stored header length, not where reading stopped, so any bytes in
  // between are skipped.
  at = view.headerLength;
  for (std::uint16_t length : view.patternLengths) {
    if (length == 0) continue;
    // A length below 2 cannot hold the break and tempo bytes.
    if (length < 2 || !need(length)) return std::nullopt;
    FarPatternView pattern;
    pattern.tableLength = length;
    pattern.breakLocation = u8();
    pattern.tempo = u8();
    // A length of 4098 gives 4096 / 4 = 1024 cells, 64 rows of 16 channels.
    const std::size_t cellCount = (length - 2u) / 4u;
    for (std::size_t c = 0; c < cellCount; ++c) pattern.cells.push_back({u8(), u8(), u8(), u8()});
    // Bytes beyond the last whole cell are skipped so the next pattern starts where its table
    // length puts it.
    at += (length - 2u) % 4u;
    view.patterns.push_back(std::move(pattern));
  }
  for (auto& b : view.sampleMap) b = u8();
  if (!ok) return std::nullopt;
  for (int slot = 0; slot < 64; ++slot) {
    // Slot s is bit s % 8 of map byte s / 8: slot 10 is bit 2 of byte 1.
    if (!(view.sampleMap[static_cast<std::size_t>(slot / 8)] & (1u << (slot % 8)))) continue;
    FarSampleView s;
    s.slot = slot;
    // The record is 48 bytes: 32 of name, then 4 + 1 + 1 + 4 + 4 + 1 + 1.
    if (!need(48)) return std::nullopt;
    for (auto& c : s.name) c = u8();
    s.length = u32();
    s.finetune = u8();
    s.volume = u8();
    s.repeatStart = u32();
    s.repeatEnd = u32();
    s.type = u8();
    s.loopMode = u8();
    if (!need(s.length)) return std::nullopt;
    s.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + s.length));
    at += s.length;
    view.samples.push_back(std::move(s));
  }
  // Zero when the last sample's data ends the file.
  view.bytesLeftOver = file.size() - at;
  return view;
}

}  // namespace brastel::test
