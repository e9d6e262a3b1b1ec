// MOD file images.
#include "formats/writers/mod_writer.h"

#include <algorithm>

#include "formats/writers/byte_writer.h"

namespace formats::writers {

// The period's top 4 bits go in byte 0's low nibble next to instrument bit 4, and the instrument's
// low nibble sits above the effect in byte 2. Period 428 (0x1AC) with instrument 17 gives 0x11,
// 0xAC, 0x10 | effect.
std::array<std::uint8_t, mod::kNoteBytes> modNoteBytes(const ModNote& n) {
  return {static_cast<std::uint8_t>((n.instrument & 0x10) | ((n.period >> 8) & 0x0F)), static_cast<std::uint8_t>(n.period & 0xFF),
          static_cast<std::uint8_t>(((n.instrument & 0x0F) << 4) | (n.effect & 0x0F)), n.parameter};
}

// Each byte wraps modulo 256, so seed 3 gives 3, 10, 17, and so on.
std::vector<std::uint8_t> rampData(std::size_t bytes, std::uint8_t seed) {
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7);
  return data;
}

int ModWriter::patternCount() const {
  // All order entries count, including those past songLength. In the halves form order 5 means
  // pattern 2, which gives 3 patterns.
  const int highest = *std::max_element(orders.begin(), orders.end());
  return (storedInHalves() ? highest / 2 : highest) + 1;
}

std::vector<std::uint8_t> ModWriter::bytes() const {
  ByteWriter out;
  out.text(title, mod::kTitleBytes);
  const int records = fifteenSamples() ? mod::kOldSampleCount : mod::kSampleCount;
  for (int i = 0; i < records; ++i) {
    const ModSampleRecord& s = samples[static_cast<std::size_t>(i)];
    out.text(s.name, mod::sample::kNameBytes);
    out.be16(s.lengthWords);
    out.u8(s.finetune);
    out.u8(s.volume);
    out.be16(s.loopStartWords);
    out.be16(s.loopLengthWords);
  }
  out.u8(songLength);
  out.u8(restart);
  out.append(orders);
  // Only the 31-sample form carries a signature. The 15-sample form has 15 records and no
  // signature.
  if (!fifteenSamples()) out.text(signature, mod::kSignatureBytes);

  const std::array<std::uint8_t, mod::kNoteBytes> empty{};
  const int halves = storedInHalves() ? 2 : 1;
  const int halfChannels = channels / halves;
  for (int p = 0; p < patternCount(); ++p) {
    for (int half = 0; half < halves; ++half) {
      for (int row = 0; row < mod::kRowsPerPattern; ++row) {
        // Channels are numbered from 1. In the halves form with 8 channels, half 0 covers 1..4 and
        // half 1 covers 5..8, each as 64 rows of its own.
        for (int c = half * halfChannels + 1; c <= (half + 1) * halfChannels; ++c) {
          // A note never set is written as 4 zero bytes.
          const auto found = notes_.find({p, row, c});
          out.append(found != notes_.end() ? found->second : empty);
        }
      }
    }
  }
  if (writeSampleData) {
    for (int i = 0; i < records; ++i) {
      const ModSampleRecord& s = samples[static_cast<std::size_t>(i)];
      const std::size_t length = std::size_t{s.lengthWords} * 2;
      std::vector<std::uint8_t> data = s.data;
      // With zeros the data always ends at exactly lengthWords × 2 bytes. With ramp, given data is
      // written whatever its size, and only empty data becomes a ramp seeded with the record's
      // index.
      if (sampleFill == SampleFill::zeros) data.resize(length, 0);
      else if (data.empty()) data = rampData(length, static_cast<std::uint8_t>(i));
      out.append(data);
    }
  }
  if (trailer) {
    out.append(mod::kTrailerMark);
    out.u8(trailerTag);
  }
  return out.take();
}

std::vector<std::uint8_t> loopedToneMod(int rows) {
  ModWriter song;
  song.title = "tone";
  ModSampleRecord& tone = song.samples[0];
  tone.name = "tone";
  // A square wave: 32 bytes of 90, then 32 of -90 (stored as 166).
  for (int i = 0; i < 64; ++i) tone.data.push_back(static_cast<std::uint8_t>(i < 32 ? 90 : -90));
  tone.lengthWords = 32;
  tone.loopLengthWords = 32;
  song.note(0, 0, 1, {428, 1, 0, 0});
  // Effect D with parameter 0 on channel 2 ends the pattern after rows rows. For 64 rows the
  // pattern simply runs out.
  if (rows < mod::kRowsPerPattern) song.note(0, rows - 1, 2, {0, 0, 0xD, 0});
  return song.bytes();
}

}  // namespace formats::writers
