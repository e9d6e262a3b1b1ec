// Writing AMF files.
#include "formats/writers/amf_writer.h"

namespace formats::writers {

namespace {

// Out collects the file image in `bytes`, which build() returns. Every multi-byte number goes low
// byte first, so le32(0x12345678) appends 78 56 34 12.
class Out {
 public:
  void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void le16(unsigned v) {
    u8(v);
    u8(v >> 8);
  }
  void le32(std::uint32_t v) {
    le16(v & 0xFFFF);
    le16(v >> 16);
  }
  // Copies s cut or zero-padded to exactly width bytes. A string as long as the width gets no
  // terminator, so "AMF" at width 3 is just the three letters.
  void text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  std::vector<std::uint8_t> bytes;
};

}  // namespace

std::vector<std::uint8_t> AmfFile::build() const {
  Out out;
  out.text("AMF", 3);
  out.u8(version);
  out.text(name, 32);
  // The instrument and position counts are single bytes, so only the low 8 bits of each size are
  // kept.
  out.u8(static_cast<unsigned>(instruments.size()));
  out.u8(static_cast<unsigned>(positions.size()));
  out.le16(static_cast<unsigned>(trackMap.size()));
  // The channel count and the 16 channel bytes appear only for versions 9, 11 and 14, and for 10
  // when wideHeader is set. Every other version writes exactly 4 track numbers per position.
  const bool channelHeader = version == 9 || version == 11 || version == 14 || (version == 10 && wideHeader);
  const int channelCount = channelHeader ? channels : 4;
  if (channelHeader) {
    out.u8(channels);
    for (std::uint8_t b : channelBytes) out.u8(b);
  }
  if (version == 14) {
    for (int i = 0; i < 16; ++i) out.u8(0);
    out.u8(tempo);
    out.u8(speed);
  }
  for (const Position& p : positions) {
    // Each position is its row count (version 14 only) followed by one 16-bit track number per
    // channel. Missing tracks become 0 and extra ones are dropped, so 6 channels with 4 tracks
    // ends in two zeros.
    if (version == 14) out.le16(p.rows);
    for (int c = 0; c < channelCount; ++c) out.le16(c < static_cast<int>(p.tracks.size()) ? p.tracks[c] : 0);
  }
  // oldRecords only changes version 10. With any other version at 10 or above it falls through to
  // the 16-bit record below.
  const bool fullRecords = version >= 10 && !oldRecords;
  for (const AmfInstrument& i : instruments) {
    out.u8(i.type);
    out.text(i.name, 32);
    out.text(i.fileName, 13);
    out.le32(i.sampleNumber);
    if (version == 10 && oldRecords) {
      // The older version-10 record: a 32-bit length, and a loop start whose loop runs to the end.
      out.le32(i.length);
      out.le16(i.rate);
      out.u8(i.volume);
      // The loop start is written only when loopEnd is nonzero, so a zero loopEnd also clears the
      // start.
      out.le16(i.loopEnd == 0 ? 0 : i.loopStart);
    } else if (fullRecords) {
      out.le32(i.length);
      out.le16(i.rate);
      out.u8(i.volume);
      out.le32(i.loopStart);
      out.le32(i.loopEnd);
    } else {
      // The short record keeps only the low 16 bits of the length.
      out.le16(i.length);
      out.le16(i.rate);
      out.u8(i.volume);
      out.le16(i.loopEnd == 0 ? 0 : i.loopStart);
      out.le16(i.loopEnd == 0 ? 0xFFFF : i.loopEnd);
    }
  }
  for (std::uint16_t n : trackMap) out.le16(n);
  for (const auto& events : storedTracks) {
    // Version 1 counts the events without the end marker.
    out.le16(static_cast<unsigned>(events.size() + (version == 1 ? 0 : 1)));
    out.u8(0);
    for (const AmfEvent& e : events) {
      out.u8(e.row);
      out.u8(e.code);
      out.u8(e.argument);
    }
    // The three 0xFF bytes written after each track's events count as its end marker.
    for (int k = 0; k < 3; ++k) out.u8(0xFF);
  }
  // Sample blocks are appended in order as given, with no check against the instruments' length
  // fields.
  for (const auto& block : samples) out.bytes.insert(out.bytes.end(), block.begin(), block.end());
  return out.bytes;
}

}  // namespace formats::writers
