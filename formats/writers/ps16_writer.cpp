// Builds "PS16" modules for tests.
#include "formats/writers/ps16_writer.h"

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// With row >= 0 an event takes four bytes: row, note byte, instrument and command, then parameter.
// With row < 0 the row byte is left out and bit 7 of the note byte marks the short form. The note
// byte holds the note's low six bits, with instrument bit 4 moved to bit 6. Example: note 5,
// instrument 0x13 and command 0xA give 0x45, then 0x3A. A 0xFF byte ends every list.
std::vector<std::uint8_t> ps16ChannelList(const std::vector<Ps16Event>& events) {
  ByteWriter out;
  for (const Ps16Event& event : events) {
    const unsigned noteByte = (event.note & 0x3F) | ((event.instrument & 0x10) << 2);
    if (event.row >= 0) {
      out.u8(static_cast<unsigned>(event.row));
      out.u8(noteByte);
    } else {
      out.u8(noteByte | 0x80);
    }
    out.u8(((event.instrument & 0x0F) << 4) | (event.command & 0x0F));
    out.u8(event.parameter);
  }
  out.u8(0xFF);
  return out.take();
}

// Differences are taken modulo 256 on the bytes, starting from 0. Example: samples 10 and -2 give
// 0x0A, then 0xFE - 0x0A = 0xF4.
std::vector<std::uint8_t> deltaEncode(const std::vector<std::int8_t>& samples) {
  std::vector<std::uint8_t> out;
  std::uint8_t previous = 0;
  for (std::int8_t value : samples) {
    const auto byte = static_cast<std::uint8_t>(value);
    out.push_back(static_cast<std::uint8_t>(byte - previous));
    previous = byte;
  }
  return out;
}

std::vector<std::uint8_t> Ps16File::build() const {
  ByteWriter out;
  out.text("PS16", 4);
  out.u8(0xFE);
  out.text(title, 75);
  out.padTo(86);
  out.u8(patternCountOverride >= 0 ? static_cast<unsigned>(patternCountOverride)
                                   : static_cast<unsigned>(patterns.size()));
  // The bodies are built before anything is written because patternBytes must come first in the
  // header. It is the sum of every body size plus three bytes per pattern for its size word and
  // row byte.
  std::vector<std::vector<std::uint8_t>> bodies;
  std::uint32_t patternBytes = 0;
  for (const Ps16Pattern& pattern : patterns) {
    // When rawBody is set it replaces the lists. Otherwise exactly 16 lists are joined, and each
    // missing one becomes a lone 0xFF, so a pattern with two lists gets fourteen empty ones.
    std::vector<std::uint8_t> body = pattern.rawBody.value_or(std::vector<std::uint8_t>{});
    if (!pattern.rawBody) {
      for (std::size_t c = 0; c < 16; ++c) {
        const std::vector<std::uint8_t> list =
            c < pattern.channelLists.size() ? pattern.channelLists[c] : std::vector<std::uint8_t>{0xFF};
        body.insert(body.end(), list.begin(), list.end());
      }
    }
    patternBytes += static_cast<std::uint32_t>(body.size() + 3);
    bodies.push_back(std::move(body));
  }
  out.le32(patternBytes);
  out.u8(songLength);
  for (unsigned i = 0; i < 128; ++i) out.u8(i < orders.size() ? orders[i] : 0);
  out.padTo(221);
  // Each record writes 14 bytes, so padding to 221 + 17 * i leaves three zero bytes before the
  // next record.
  for (unsigned i = 0; i < 31; ++i) {
    out.padTo(221 + 17 * i);
    // Slots past the given samples are written with volume 0 and zero lengths.
    const Ps16Sample sample = i < samples.size() ? samples[i] : Ps16Sample{.volume = 0};
    out.u8(sample.volume);
    out.u8(0);  // finetune
    out.le32(sample.length);
    out.le32(sample.loopStart);
    out.le32(sample.loopLength);
  }
  // Records lie at a 17-byte stride; the shorter last one ends the header at 747.
  out.padTo(747);
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    // By default the size word counts the body plus the 3 bytes of the size word and row byte, the
    // same amount added to patternBytes.
    const int size = patterns[p].sizeOverride >= 0 ? patterns[p].sizeOverride
                                                   : static_cast<int>(bodies[p].size() + 3);
    out.le16(static_cast<unsigned>(size));
    out.u8(patterns[p].rows);
    out.append(bodies[p]);
  }
  // Sample data follows the last pattern in sample order, with no padding, whatever the length
  // fields say.
  for (const Ps16Sample& sample : samples) out.append(sample.data);
  return out.take();
}

}  // namespace formats::writers
