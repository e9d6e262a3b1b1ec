// Builds 669 module files for tests.
#include "formats/writers/composer669_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// Keeps the note in the top 6 bits of b0 and splits instrument - 1 between b0's low 2 bits and
// b1's high nibble, with the volume in b1's low nibble. For example, note 24, instrument 18 and
// volume 10 give i = 17, b0 = 96 | 1 = 97 and b1 = 16 | 10 = 26.
Cell669 note669(int note, int instrument, int volume, std::uint8_t effect) {
  const int i = instrument - 1;
  return {static_cast<std::uint8_t>(note << 2 | (i >> 4)), static_cast<std::uint8_t>((i & 15) << 4 | (volume & 15)), effect};
}

std::vector<std::uint8_t> write669(const Song669& song) {
  ByteWriter out;
  out.raw("if");
  out.text(song.message, 108);
  out.u8(static_cast<unsigned>(song.samples.size()));
  out.u8(static_cast<unsigned>(song.patterns.size()));
  out.u8(song.loopOrder);
  // There are always 128 order entries. Missing ones are 0xFF and entries past 128 are dropped.
  for (std::size_t i = 0; i < 128; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0xFF);
  for (std::size_t i = 0; i < 128; ++i) out.u8(i < song.tempos.size() ? song.tempos[i] : 4);
  // One break row per pattern slot, with 63 for slots past the last pattern.
  for (std::size_t i = 0; i < 128; ++i) out.u8(i < song.patterns.size() ? song.patterns[i].breakRow : 63);
  for (const auto& sample : song.samples) {
    out.text(sample.name, 13);
    // An explicit length can disagree with the number of data bytes written later.
    out.le32(sample.length.value_or(static_cast<std::uint32_t>(sample.data.size())));
    out.le32(sample.loopStart);
    out.le32(sample.loopEnd);
  }
  for (const auto& pattern : song.patterns) {
    for (const auto& cell : pattern.cells) {
      out.u8(cell.b0);
      out.u8(cell.b1);
      out.u8(cell.b2);
    }
  }
  for (const auto& sample : song.samples) out.append(sample.data);
  // Zero-pads up to minimumSize, and does nothing if the file is already at least that long.
  out.padTo(song.minimumSize);
  return out.take();
}

}  // namespace formats::writers
