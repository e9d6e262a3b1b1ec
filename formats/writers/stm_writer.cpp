// Builds STM module files for tests.
#include "formats/writers/stm_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// b1 holds the instrument in its top five bits and the volume's low three bits. b2 holds volume >>
// 3 in its high nibble and the command in its low nibble. Example: instrument 2, volume 40 and
// command 1 give b1 = 0x10 and b2 = 0x51.
StmCell stmCell(std::uint8_t noteByte, int instrument, int volume, int command, std::uint8_t parameter) {
  return {noteByte, static_cast<std::uint8_t>(instrument << 3 | (volume & 7)),
          static_cast<std::uint8_t>((volume >> 3) << 4 | (command & 15)), parameter};
}

// The header is 48 bytes. Then come 31 records of 32 bytes each, 128 order bytes, and patterns of
// 64 × 4 cells (1024 bytes) with no separators.
std::vector<std::uint8_t> writeStm(const StmSong& song) {
  ByteWriter out;
  out.text(song.title, 20);
  out.text(song.tracker, 8);
  out.u8(0x1A);
  out.u8(2);
  out.u8(0);
  out.u8(0);
  out.u8(song.speedByte);
  out.u8(static_cast<unsigned>(song.patterns.size()));
  out.u8(64);
  out.fill(13);
  std::vector<std::size_t> records;
  for (std::size_t i = 0; i < 31; ++i) {
    // The record offsets are kept so that each position word, 14 bytes into its record, can be
    // patched once the sample data is placed.
    records.push_back(out.size());
    const StmSample empty{};
    const StmSample& sample = i < song.samples.size() ? song.samples[i] : empty;
    out.text(sample.name, 14);
    out.le16(0);  // position, patched below
    out.le16(sample.length.value_or(static_cast<std::uint16_t>(sample.data.size())));
    out.le16(sample.loopStart);
    out.le16(sample.loopEnd);
    out.u8(sample.volume);
    out.u8(0);
    out.le16(sample.rate);
    out.fill(6);
  }
  for (std::size_t i = 0; i < 128; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 99);
  for (const auto& pattern : song.patterns) {
    for (const auto& cell : pattern.cells) {
      out.u8(cell.b0);
      out.u8(cell.b1);
      out.u8(cell.b2);
      out.u8(cell.b3);
    }
  }
  // Only the given samples get data. In the paragraphs layout each block is aligned to 16 and its
  // paragraph is written into its record. In the packed layout the blocks follow each other
  // directly.
  for (std::size_t i = 0; i < song.samples.size(); ++i) {
    if (song.sampleLayout == StmSampleLayout::paragraphs) {
      out.alignTo(16);
      out.putLe16(records[i] + 14, static_cast<unsigned>(out.size() / 16));
    }
    out.append(song.samples[i].data);
  }
  out.padTo(song.minimumSize);
  return out.take();
}

}  // namespace formats::writers
