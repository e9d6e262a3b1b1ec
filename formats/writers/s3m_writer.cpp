// Builds S3M module files for tests, in the usual header layout and in the early one.
#include "formats/writers/s3m_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

namespace {

// Rounds down; every caller first aligns to 16, so the offset divides exactly.
unsigned paragraphOf(const ByteWriter& out) { return static_cast<unsigned>(out.size() / 16); }

// Each record starts on a 16-byte boundary and takes 80 bytes. Its paragraph goes into paragraphs,
// and its byte offset is returned so that writeSampleData can patch the data-paragraph word at
// record + 0x0E.
std::vector<std::size_t> writeInstrumentRecords(ByteWriter& out, const S3mSong& song, std::vector<unsigned>& paragraphs) {
  std::vector<std::size_t> recordOffsets;
  for (const auto& instrument : song.instruments) {
    out.alignTo(16);
    paragraphs.push_back(paragraphOf(out));
    recordOffsets.push_back(out.size());
    out.u8(instrument.type);
    out.text(instrument.name, 12);
    out.u8(0);
    // Writes 0 unless overridden; writeSampleData later replaces the 0 with the data's real
    // paragraph.
    out.le16(instrument.dataParagraphOverride.value_or(0));
    out.le32(instrument.length.value_or(static_cast<std::uint32_t>(instrument.data.size())));
    out.le32(instrument.loopBegin);
    out.le32(instrument.loopEnd);
    out.u8(instrument.volume);
    out.u8(0);
    out.u8(instrument.pack);
    out.u8(instrument.flags);
    out.le32(instrument.rate);
    out.fill(12);
    out.text(instrument.name, 28);
    out.raw("SCRS");
  }
  return recordOffsets;
}

void writePatterns(ByteWriter& out, const S3mSong& song, std::vector<unsigned>& paragraphs) {
  // The usual layout always gets the length word; the early layout gets it only when earlyVersion
  // is above 14.
  const bool lengthWord = song.layout == S3mFileLayout::usual || song.earlyVersion > 14;
  for (const auto& pattern : song.patterns) {
    out.alignTo(16);
    paragraphs.push_back(paragraphOf(out));
    const auto packed = pattern.packedOverride.value_or(packS3mRows(pattern.rows));
    // The word counts itself, so packed data of 62 bytes gives 64.
    if (lengthWord) out.le16(pattern.lengthWordOverride.value_or(static_cast<unsigned>(packed.size() + 2)));
    out.append(packed);
  }
}

// Instruments without data get no data block and keep the word written in their record. Each other
// block is aligned to 16, and its paragraph is patched in only when there is no override, so an
// override stays even if it does not match where the data lies.
void writeSampleData(ByteWriter& out, const S3mSong& song, const std::vector<std::size_t>& recordOffsets) {
  for (std::size_t i = 0; i < song.instruments.size(); ++i) {
    const auto& instrument = song.instruments[i];
    if (instrument.data.empty()) continue;
    out.alignTo(16);
    if (!instrument.dataParagraphOverride) out.putLe16(recordOffsets[i] + 0x0E, paragraphOf(out));
    out.append(instrument.data);
  }
}

// Title, 0x1A and 16 fill 0x00..0x1D, with two zero bytes up to 0x20. Order, instrument and
// pattern counts sit at 0x20..0x25, and "SCRM" at 0x2C. The channel bytes end at 0x60, where the
// orders begin.
std::vector<std::uint8_t> writeUsual(const S3mSong& song) {
  ByteWriter out;
  out.text(song.title, 28);
  out.u8(0x1A);
  out.u8(16);
  out.fill(2);
  out.le16(static_cast<unsigned>(song.orders.size()));
  out.le16(static_cast<unsigned>(song.instruments.size()));
  out.le16(static_cast<unsigned>(song.patterns.size()));
  out.le16(0);
  out.le16(0x1320);
  out.le16(2);
  out.raw("SCRM");
  out.u8(64);
  out.u8(song.speed);
  out.u8(song.tempo);
  out.u8(0xB0);
  out.fill(12);
  // Channels 0..15 alternate between even channels, which get channel / 2, and odd ones, which get
  // 8 + channel / 2, so 0, 1, 2, 3 map to 0, 8, 1, 9. Channels 16..31 get 0xFF.
  for (unsigned channel = 0; channel < 32; ++channel) out.u8(channel < 16 ? (channel % 2 ? 8 + channel / 2 : channel / 2) : 0xFF);
  for (auto order : song.orders) out.u8(order);
  // Both pointer tables are reserved as zeros here and patched at the end, since the paragraphs
  // are known only after the records and patterns are written.
  const std::size_t instrumentTable = out.size();
  out.fill(2 * song.instruments.size());
  const std::size_t patternTable = out.size();
  out.fill(2 * song.patterns.size());

  std::vector<unsigned> instrumentParagraphs;
  std::vector<unsigned> patternParagraphs;
  // Records must come before sample data, because writeSampleData patches the offsets they return.
  const auto recordOffsets = writeInstrumentRecords(out, song, instrumentParagraphs);
  writePatterns(out, song, patternParagraphs);
  writeSampleData(out, song, recordOffsets);
  for (std::size_t i = 0; i < instrumentParagraphs.size(); ++i) out.putLe16(instrumentTable + 2 * i, instrumentParagraphs[i]);
  for (std::size_t i = 0; i < patternParagraphs.size(); ++i) out.putLe16(patternTable + 2 * i, patternParagraphs[i]);
  out.padTo(song.minimumSize);
  return out.take();
}

// The title takes 20 bytes with eight zeros after it, and the version goes at 0x1C. Counts sit at
// 0x30..0x35, and "SCRM" ends the 0x40-byte header.
std::vector<std::uint8_t> writeEarly(const S3mSong& song) {
  ByteWriter out;
  out.text(song.title, 20);
  out.fill(8);
  out.u8(song.earlyVersion);  // 0x1C
  out.fill(3);
  out.fill(6);                // 0x20..0x25: the three table paragraphs, patched below
  out.fill(4);
  out.u8(64);                 // 0x2A global volume
  // The speed goes in the high nibble, so speed 6 is stored as 0x60.
  out.u8(static_cast<unsigned>(song.speed) << 4);
  out.fill(4);
  out.le16(static_cast<unsigned>(song.patterns.size()));    // 0x30
  out.le16(static_cast<unsigned>(song.instruments.size())); // 0x32
  out.le16(static_cast<unsigned>(song.orders.size() + 1)); // 0x34
  out.fill(6);
  out.raw("SCRM");            // 0x3C

  out.alignTo(16);
  const unsigned orderParagraph = paragraphOf(out);
  // The order area starts with 32 zero bytes, then each order is followed by four zero bytes.
  // Example: three orders take 32 + 15 = 47 bytes.
  out.fill(32);
  for (auto order : song.orders) {
    out.u8(order);
    out.fill(4);
  }
  // The instrument and pattern tables each start on their own paragraph, whose number goes into
  // the header at 0x22 and 0x20.
  out.alignTo(16);
  const unsigned instrumentTableParagraph = paragraphOf(out);
  const std::size_t instrumentTable = out.size();
  out.fill(2 * song.instruments.size());
  out.alignTo(16);
  const unsigned patternTableParagraph = paragraphOf(out);
  const std::size_t patternTable = out.size();
  out.fill(2 * song.patterns.size());

  std::vector<unsigned> instrumentParagraphs;
  std::vector<unsigned> patternParagraphs;
  const auto recordOffsets = writeInstrumentRecords(out, song, instrumentParagraphs);
  writePatterns(out, song, patternParagraphs);
  writeSampleData(out, song, recordOffsets);
  for (std::size_t i = 0; i < instrumentParagraphs.size(); ++i) out.putLe16(instrumentTable + 2 * i, instrumentParagraphs[i]);
  for (std::size_t i = 0; i < patternParagraphs.size(); ++i) out.putLe16(patternTable + 2 * i, patternParagraphs[i]);
  // These words can be written only now, because the three table paragraphs are known only after
  // the orders and tables are laid out.
  out.putLe16(0x20, patternTableParagraph);
  out.putLe16(0x22, instrumentTableParagraph);
  out.putLe16(0x24, orderParagraph);
  out.padTo(song.minimumSize);
  return out.take();
}

}  // namespace

// Each event writes a flag byte: the channel's low five bits, plus 0x20, 0x40 and 0x80 for the
// fields present. The present fields follow in that order. A zero byte ends each row, so an empty
// row is a single 0. Example: channel 3 with note and volume gives 0x63, note, instrument, volume.
std::vector<std::uint8_t> packS3mRows(const std::vector<std::vector<S3mEvent>>& rows) {
  ByteWriter out;
  for (const auto& row : rows) {
    for (const auto& event : row) {
      unsigned flag = static_cast<unsigned>(event.channel) & 31;
      if (event.noteAndInstrument) flag |= 0x20;
      if (event.volume) flag |= 0x40;
      if (event.commandAndInfo) flag |= 0x80;
      out.u8(flag);
      if (event.noteAndInstrument) {
        out.u8(event.noteAndInstrument->first);
        out.u8(event.noteAndInstrument->second);
      }
      if (event.volume) out.u8(*event.volume);
      if (event.commandAndInfo) {
        out.u8(event.commandAndInfo->first);
        out.u8(event.commandAndInfo->second);
      }
    }
    out.u8(0);
  }
  return out.take();
}

std::vector<std::uint8_t> writeS3m(const S3mSong& song) {
  return song.layout == S3mFileLayout::usual ? writeUsual(song) : writeEarly(song);
}

}  // namespace formats::writers
