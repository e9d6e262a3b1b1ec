// Builds OKT (Oktalyzer) module files for tests.
#include "formats/writers/okt_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// Writes four big-endian words, one per pair of Amiga channels. Pair p is 1 when channels - 4
// exceeds p, so 6 channels give 1,1,0,0 and 4 channels give all zeros.
OktChunk oktCmod(int channels) {
  ByteWriter body;
  for (int pair = 0; pair < 4; ++pair) body.be16(channels - 4 > pair ? 1 : 0);
  return {"CMOD", body.take()};
}

// Each record takes 32 bytes: the name in 20 bytes, then length, repeat start and length in words,
// a zero byte, volume and a zero word. No count field is written, so only the body size tells how
// many records there are.
OktChunk oktSamp(const std::vector<OktSampleRecord>& records) {
  ByteWriter body;
  for (const auto& record : records) {
    body.text(record.name, 20);
    body.be32(record.length);
    body.be16(record.repeatStartWords);
    body.be16(record.repeatLengthWords);
    body.u8(0);
    body.u8(record.volume);
    body.be16(0);
  }
  return {"SAMP", body.take()};
}

OktChunk oktWord(const std::string& name, unsigned value) {
  ByteWriter body;
  body.be16(value);
  return {name, body.take()};
}

OktChunk oktPatt(const std::vector<std::uint8_t>& orders) { return {"PATT", orders}; }

// The body starts with the row count. Then exactly rows * channels four-byte notes follow: missing
// notes are written as zeroed OktNote values, and notes past that count are dropped.
OktChunk oktPbod(unsigned rows, unsigned channels, const std::vector<OktNote>& notes) {
  ByteWriter body;
  body.be16(rows);
  for (unsigned i = 0; i < rows * channels; ++i) {
    const OktNote note = i < notes.size() ? notes[i] : OktNote{};
    body.u8(note.note);
    body.u8(note.sample);
    body.u8(note.command);
    body.u8(note.parameter);
  }
  return {"PBOD", body.take()};
}

OktChunk oktSbod(const std::vector<std::uint8_t>& data) { return {"SBOD", data}; }

// Each chunk is written as its 4-character name, its big-endian body size and its body. A FILL
// chunk is added only when the file is short of minimumSize. Example: 2000 bytes against 2048 give
// fill 40, so the 8-byte chunk header plus 40 zeros end at 2048. At 2044 the gap is under 8, so
// fill is 0 and the file ends at 2052.
std::vector<std::uint8_t> writeOkt(const OktSong& song) {
  ByteWriter out;
  out.raw("OKTASONG");
  for (const auto& chunk : song.chunks) {
    out.text(chunk.name, 4);
    out.be32(static_cast<std::uint32_t>(chunk.body.size()));
    out.append(chunk.body);
  }
  if (out.size() < song.minimumSize) {
    const std::size_t fill = song.minimumSize - out.size() < 8 ? 0 : song.minimumSize - out.size() - 8;
    out.raw("FILL");
    out.be32(static_cast<std::uint32_t>(fill));
    out.fill(fill);
  }
  return out.take();
}

}  // namespace formats::writers
