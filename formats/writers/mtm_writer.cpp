// Builds MTM module files for tests.
#include "formats/writers/mtm_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// Keeps the note in the top 6 bits of b0 and instrument bits 4 and 5 in its low 2 bits, with the
// low instrument nibble above the effect in b1. Note 30, instrument 20 and effect 0xA give b0 =
// 121 and b1 = 74.
MtmRow mtmRow(int note, int instrument, int effect, std::uint8_t parameter) {
  return {static_cast<std::uint8_t>(note << 2 | (instrument >> 4)), static_cast<std::uint8_t>((instrument & 15) << 4 | (effect & 15)), parameter};
}

std::vector<std::uint8_t> writeMtm(const MtmSong& song) {
  ByteWriter out;
  out.raw("MTM");
  out.u8(0x10);
  out.text(song.title, 20);
  out.le16(static_cast<unsigned>(song.tracks.size()));
  // Both counts are stored minus one, so an empty list writes 0xFF.
  out.u8(static_cast<unsigned>(song.patterns.size()) - 1);
  out.u8(static_cast<unsigned>(song.orders.size()) - 1);
  out.le16(static_cast<unsigned>(song.comment.size()));
  out.u8(static_cast<unsigned>(song.samples.size()));
  out.u8(0);
  out.u8(64);
  out.u8(song.channels);
  // 32 bytes alternating 4 and 12, starting with 4.
  for (int i = 0; i < 32; ++i) out.u8(i % 2 ? 12 : 4);
  for (const auto& sample : song.samples) {
    out.text(sample.name, 22);
    out.le32(sample.length.value_or(static_cast<std::uint32_t>(sample.data.size())));
    out.le32(sample.loopStart);
    out.le32(sample.loopEnd);
    out.u8(0);
    out.u8(sample.volume);
    out.u8(sample.attribute);
  }
  // There are always 128 order entries, padded with 0.
  for (std::size_t i = 0; i < 128; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0);
  // Each track is 64 rows of 3 bytes, 192 bytes in all, stored in list order.
  for (const auto& track : song.tracks) {
    for (const auto& row : track) {
      out.u8(row.b0);
      out.u8(row.b1);
      out.u8(row.b2);
    }
  }
  for (const auto& pattern : song.patterns) {
    // Each pattern is 32 16-bit track numbers, one per channel slot, whatever the channel count.
    for (auto track : pattern) out.le16(track);
  }
  // The comment's length was written in the header, and its bytes go here with no terminator.
  out.raw(song.comment);
  for (const auto& sample : song.samples) out.append(sample.data);
  // Zero-pads to minimumSize only if the file is shorter.
  out.padTo(song.minimumSize);
  return out.take();
}

}  // namespace formats::writers
