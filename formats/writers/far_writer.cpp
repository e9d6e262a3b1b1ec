// Builds FAR files for tests.
#include "formats/writers/far_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

std::vector<std::uint8_t> FarFile::build() const {
  ByteWriter out;
  out.text("FAR", 3);
  out.u8(0xFE);
  out.text(songName, 40);
  out.u8(0x0D);
  out.u8(0x0A);
  out.u8(0x1A);
  // The header length is the fixed parts plus the song text. With empty text it is 98 + 256 + 3 +
  // 512 = 869.
  const unsigned headerLength = 98 + static_cast<unsigned>(songText.size()) + 256 + 3 + 512;
  out.le16(headerLengthOverride >= 0 ? static_cast<unsigned>(headerLengthOverride) : headerLength);
  out.u8(0x10);
  out.fill(16, 1);
  out.fill(9, 0);
  out.u8(defaultTempo);
  out.fill(16, 8);
  out.fill(4, 0);
  out.le16(static_cast<unsigned>(songText.size()));
  out.text(songText, songText.size());
  for (unsigned i = 0; i < 256; ++i) out.u8(i < orders.size() ? orders[i] : 0xFF);
  // The map is sorted, so the last key is the highest pattern number and gaps still count.
  // Patterns {0, 5} give 6.
  out.u8(patterns.empty() ? 0 : patterns.rbegin()->first + 1);
  out.u8(songLength);
  out.u8(loopTo);
  // Every one of the 256 pattern numbers gets a length: 0 if absent, otherwise 2 header bytes plus
  // 64 per row (16 cells of 4 bytes). For 64 rows that is 4098.
  for (unsigned p = 0; p < 256; ++p) {
    const auto found = patterns.find(p);
    if (found == patterns.end()) {
      out.le16(0);
    } else if (found->second.lengthOverride >= 0) {
      out.le16(static_cast<unsigned>(found->second.lengthOverride));
    } else {
      out.le16(2 + 64 * static_cast<unsigned>(found->second.rows.size()));
    }
  }
  // Only present patterns are written, in ascending number, each as break location, tempo, then
  // its rows.
  for (const auto& [number, pattern] : patterns) {
    out.u8(pattern.breakLocation);
    out.u8(pattern.tempo);
    for (const auto& row : pattern.rows)
      for (const FarCell& cell : row)
        for (std::uint8_t byte : cell) out.u8(byte);
  }
  std::array<std::uint8_t, 8> map{};
  // The 64-bit slot map sets bit slot % 8 of byte slot / 8, so slot 10 sets bit 2 of byte 1.
  for (const auto& [slot, sample] : samples) map[slot / 8] = static_cast<std::uint8_t>(map[slot / 8] | (1u << (slot % 8)));
  for (std::uint8_t byte : map) out.u8(byte);
  // Records go in slot order, each followed at once by its data. An override changes only the
  // length field.
  for (const auto& [slot, sample] : samples) {
    out.text(sample.name, 32);
    out.le32(sample.lengthOverride >= 0 ? static_cast<std::uint32_t>(sample.lengthOverride)
                                         : static_cast<std::uint32_t>(sample.data.size()));
    out.u8(0);
    out.u8(sample.volume);
    out.le32(sample.repeatStart);
    out.le32(sample.repeatEnd);
    out.u8(sample.type);
    out.u8(sample.loopMode);
    out.append(sample.data);
  }
  return out.take();
}

}  // namespace formats::writers
