// Builds "NO" modules for tests.
#include "formats/writers/no_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

std::vector<std::uint8_t> NoFile::build() const {
  ByteWriter out;
  out.text("NO", 2);
  out.u8(0);
  out.u8(0);
  out.u8(0x14);
  out.text(title, 29);
  // An override puts any count in the header, while the patterns actually written stay those in
  // the list.
  out.u8(patternCountOverride >= 0 ? static_cast<unsigned>(patternCountOverride)
                                   : static_cast<unsigned>(patterns.size()));
  out.u8(0xFF);
  out.u8(channels);
  // The fields so far fill 37 bytes, so 6 zeros bring the order table to offset 43. After its 128
  // entries, 128 more zeros reach 299.
  out.padTo(43);
  for (unsigned i = 0; i < 128; ++i) out.u8(i < orders.size() ? orders[i] : 0xFF);
  out.padTo(299);
  for (unsigned i = 0; i < 63; ++i) {
    // Each of the 63 records is 46 bytes. Slots past the given samples get volume 0.
    const NoSample sample = i < samples.size() ? samples[i] : NoSample{.volume = 0};
    out.u8(0x16);
    out.text(sample.name, 30);
    out.u8(sample.volume);
    out.le16(sample.rateHz);
    out.le32(sample.length);
    out.le32(sample.loopStart);
    out.le32(sample.loopLength);
  }
  for (const NoPattern& pattern : patterns) {
    for (unsigned r = 0; r < 64; ++r) {
      for (unsigned c = 0; c < channels; ++c) {
        // Rows past the given ones, and channels missing from a row, get noEmptyCell. Extra rows
        // or channels are never written.
        NoCell cell = noEmptyCell;
        if (r < pattern.rows.size() && c < pattern.rows[r].size()) cell = pattern.rows[r][c];
        for (std::uint8_t byte : cell) out.u8(byte);
      }
    }
  }
  // Sample data is appended in order without checking it against the length fields.
  for (const NoSample& sample : samples) out.append(sample.data);
  return out.take();
}

}  // namespace formats::writers
