// Builds MED modules for tests.
#include "formats/writers/med_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// The note takes the low 6 bits of the first byte. Instrument bit 4 moves to bit 7 (0x10 << 3) and
// bit 5 to bit 6 (0x20 << 1). Instrument 0x31 thus sets 0xC0 in byte 0 and puts 1 in the high
// nibble of byte 1 beside the command.
std::array<std::uint8_t, 3> mmd0Cell(unsigned note, unsigned instrument, unsigned command, unsigned parameter) {
  const unsigned high = ((instrument & 0x10) << 3) | ((instrument & 0x20) << 1);
  return {static_cast<std::uint8_t>((note & 0x3F) | high),
          static_cast<std::uint8_t>(((instrument & 0x0F) << 4) | (command & 0x0F)),
          static_cast<std::uint8_t>(parameter)};
}

// MMD1 cells keep 7 note bits and 6 instrument bits, with command and parameter as whole bytes.
std::array<std::uint8_t, 4> mmd1Cell(unsigned note, unsigned instrument, unsigned command, unsigned parameter) {
  return {static_cast<std::uint8_t>(note & 0x7F), static_cast<std::uint8_t>(instrument & 0x3F),
          static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(parameter)};
}

std::vector<std::uint8_t> MedFile::build(MedLayout* layoutOut) const {
  MedLayout layout;
  ByteWriter out;
  out.text(mmd1 ? "MMD1" : "MMD0", 4);
  // The header's pointer fields at 4, 8, 16, 24 and 32 lie in these zeros until the end of
  // build(), once every structure's offset is known.
  out.fill(48, 0);  // pointers patched below

  layout.song = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < 63; ++i) {
    // All 63 sample slots are written. Slots past the given samples get volume 0.
    const MedSample sample = i < samples.size() ? samples[i] : MedSample{.volume = 0};
    out.be16(sample.repeatStartWords);
    out.be16(sample.repeatLengthWords);
    out.u8(0);
    out.u8(0);
    out.u8(sample.volume);
    out.u8(sample.transpose);
  }
  out.be16(blockCountOverride >= 0 ? static_cast<unsigned>(blockCountOverride) : static_cast<unsigned>(blocks.size()));
  out.be16(songLengthOverride >= 0 ? static_cast<unsigned>(songLengthOverride)
                                    : static_cast<unsigned>(playSequence.size()));
  // The play sequence always takes 256 bytes, padded with 0. The song length above comes from its
  // size unless overridden.
  for (unsigned i = 0; i < 256; ++i) out.u8(i < playSequence.size() ? playSequence[i] : 0);
  out.be16(6);  // default tempo
  out.u8(0);     // play transpose
  out.u8(0);     // flags
  out.u8(0);     // flags 2
  out.u8(6);     // secondary tempo
  for (std::uint8_t volume : trackVolumes) out.u8(volume);
  out.u8(masterVolume);
  out.u8(static_cast<unsigned>(samples.size()));

  layout.blockArray = static_cast<std::uint32_t>(out.size());
  // The block pointer array is reserved here, and each entry is patched as soon as that block's
  // offset is known.
  out.fill(4 * blocks.size(), 0);
  const std::size_t cellBytes = mmd1 ? 4 : 3;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const MedBlock& block = blocks[b];
    const auto at = static_cast<std::uint32_t>(out.size());
    layout.blocks.push_back(at);
    out.putBe32(layout.blockArray + 4 * b, at);
    if (mmd1) {
      out.be16(block.tracks);
      // Line counts are stored minus one, so 64 lines are written as 63. MMD1 block headers are 8
      // bytes against MMD0's 2.
      out.be16(block.lines - 1);
      out.be32(0);
    } else {
      out.u8(block.tracks);
      out.u8(block.lines - 1);
    }
    std::vector<std::uint8_t> cells = block.cells;
    // Cells are cut or zero-padded to lines × tracks × cell size, for example 64 × 4 × 3 = 768
    // bytes.
    cells.resize(block.lines * block.tracks * cellBytes, 0);
    out.append(cells);
  }

  layout.sampleArray = static_cast<std::uint32_t>(out.size());
  out.fill(4 * samples.size(), 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const MedSample& sample = samples[i];
    layout.samples.push_back(0);
    // An absent sample keeps a zero pointer and a zero layout entry and writes no body, but it
    // still counts in byte 787.
    if (!sample.present) continue;
    const auto at = static_cast<std::uint32_t>(out.size());
    layout.samples.back() = at;
    out.putBe32(layout.sampleArray + 4 * i, at);
    out.be32(sample.lengthOverride >= 0 ? static_cast<std::uint32_t>(sample.lengthOverride)
                                         : static_cast<std::uint32_t>(sample.data.size()));
    // The signed type is stored as 16-bit two's complement, so -1 becomes 0xFFFF.
    out.be16(static_cast<std::uint16_t>(sample.type));
    out.append(sample.data);
  }

  if (expansion) {
    layout.expansion = static_cast<std::uint32_t>(out.size());
    // The expansion block is 84 zero bytes. The name table's pointer goes at offset 20, the name
    // count at 25 and the record size at 27, matching the 42-byte names.
    out.fill(84, 0);
    if (instrumentInfo) {
      layout.instrumentInfo = static_cast<std::uint32_t>(out.size());
      out.putBe32(layout.expansion + 20, layout.instrumentInfo);
      out.put8(layout.expansion + 25, static_cast<unsigned>(samples.size()));
      out.put8(layout.expansion + 27, 42);
      for (const MedSample& sample : samples) out.text(sample.name, 42);
    }
  }

  // The file size goes at offset 4. With expansion off, layout.expansion stays 0, so its pointer
  // is 0.
  out.putBe32(4, static_cast<std::uint32_t>(out.size()));
  out.putBe32(8, layout.song);
  out.putBe32(16, layout.blockArray);
  out.putBe32(24, layout.sampleArray);
  out.putBe32(32, layout.expansion);
  if (layoutOut != nullptr) *layoutOut = layout;
  return out.take();
}

}  // namespace formats::writers
