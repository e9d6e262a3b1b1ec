// Builds ULT files for tests.
#include "formats/writers/ult_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// Each event is five bytes. When the repeat is not 1, or when forceMarker is set, a 0xFC byte and
// the repeat count come first, so a repeat of 0 also gets the marker.
std::vector<std::uint8_t> ultEvents(const std::vector<UltEvent>& events) {
  ByteWriter out;
  for (const UltEvent& event : events) {
    if (event.repeat != 1 || event.forceMarker) {
      out.u8(0xFC);
      out.u8(event.repeat);
    }
    out.u8(event.note);
    out.u8(event.sample);
    out.u8(event.effects);
    out.u8(event.parameter);
    out.u8(event.parameter2);
  }
  return out.take();
}

// Gives seven bytes: 0xFC, 64, then five zeros.
std::vector<std::uint8_t> ultEmptyColumn() { return ultEvents({UltEvent{.repeat = 64}}); }

std::vector<std::uint8_t> UltFile::build() const {
  ByteWriter out;
  out.text("MAS_UTrack_V", 12);
  out.text(version, 3);
  out.text(title, 32);
  out.u8(static_cast<unsigned>(textLines.size()));
  // Each text line is padded with spaces to 32 bytes.
  for (const std::string& line : textLines) out.text(line, 32, ' ');
  out.u8(static_cast<unsigned>(samples.size()));
  // The version strings are compared character by character, which orders three-digit strings such
  // as "003" and "004" correctly.
  const bool wideRecords = version >= "004";
  for (const UltSample& sample : samples) {
    out.text(sample.name, 32);
    out.text(sample.fileName, 12);
    out.le32(sample.loopStart);
    out.le32(sample.loopEnd);
    out.le32(sample.sizeStart);
    out.le32(sample.sizeEnd);
    out.u8(sample.volume);
    out.u8(sample.flags);
    if (wideRecords) out.le16(sample.middleCHz);
    out.le16(sample.finetune);
  }
  for (unsigned i = 0; i < 256; ++i) out.u8(i < orders.size() ? orders[i] : 0xFF);
  // Both counts are stored minus one, so the 1..256 ranges fit in a byte.
  out.u8(channels - 1);
  out.u8(patterns - 1);
  // Only from version "003" on: one pan byte per channel, all with the same value.
  if (version >= "003") out.fill(channels, pan);
  // Columns are channel-major: every pattern of channel 0 comes first, then channel 1. Any missing
  // column is an empty column.
  for (unsigned c = 0; c < channels; ++c) {
    for (unsigned p = 0; p < patterns; ++p) {
      if (c < columns.size() && p < columns[c].size())
        out.append(columns[c][p]);
      else
        out.append(ultEmptyColumn());
    }
  }
  // Sample data follows the pattern columns in record order, written as given.
  for (const UltSample& sample : samples) out.append(sample.data);
  return out.take();
}

}  // namespace formats::writers
