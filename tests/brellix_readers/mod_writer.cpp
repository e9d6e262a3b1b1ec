// MOD writer for test fixtures.
#include "mod_writer.h"

#include <algorithm>

namespace brellix::testing {

namespace {
// Writes exactly width bytes: longer text is cut off and shorter text is padded with zeros.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
// MOD words are big-endian: 0x1234 is written as 0x12 then 0x34.
void putBe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
}  // namespace

std::vector<std::uint8_t> rampData(std::size_t bytes, std::uint8_t seed) {
  std::vector<std::uint8_t> data(bytes);
  // Bytes wrap mod 256: seed 2 gives 2, 9, 16 and so on.
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7);
  return data;
}

int ModWriter::patternCount() const {
  // The orders must not be empty, because max_element's result is dereferenced; in halves, two
  // orders share one stored pattern, so a highest order of 5 gives 5 / 2 + 1 = 3 patterns.
  const int highest = *std::max_element(orders.begin(), orders.end());
  return (storedInHalves() ? highest / 2 : highest) + 1;
}

std::vector<std::uint8_t> ModWriter::bytes() const {
  std::vector<std::uint8_t> out;
  putText(out, title, 20);
  const int records = fifteenSamples() ? 15 : 31;
  for (int i = 0; i < records; ++i) {
    const ModSampleRecord& s = samples[i];
    putText(out, s.name, 22);
    putBe16(out, s.lengthWords);
    out.push_back(s.finetune);
    out.push_back(s.volume);
    putBe16(out, s.loopStartWords);
    putBe16(out, s.loopLengthWords);
  }
  out.push_back(songLength);
  out.push_back(restart);
  out.insert(out.end(), orders.begin(), orders.end());
  // The 15-sample layout has no signature field.
  if (!fifteenSamples()) putText(out, signature, 4);

  // In halves, each pattern is written as two 64-row blocks, the first holding channels 1 to
  // channels / 2 and the second the rest; channels are numbered from 1.
  const int halves = storedInHalves() ? 2 : 1;
  const int halfChannels = channels / halves;
  for (int p = 0; p < patternCount(); ++p) {
    for (int half = 0; half < halves; ++half) {
      for (int row = 0; row < 64; ++row) {
        for (int c = half * halfChannels + 1; c <= (half + 1) * halfChannels; ++c) {
          ModNote n;
          if (auto it = notes_.find({p, row, c}); it != notes_.end()) n = it->second;
          // Four bytes per cell: instrument 0x13, period 428 (0x1AC), effect 0xC, parameter 0x40
          // give 0x11, 0xAC, 0x3C, 0x40.
          out.push_back(static_cast<std::uint8_t>((n.instrument & 0x10) | ((n.period >> 8) & 0x0F)));
          out.push_back(static_cast<std::uint8_t>(n.period & 0xFF));
          out.push_back(static_cast<std::uint8_t>(((n.instrument & 0x0F) << 4) | (n.effect & 0x0F)));
          out.push_back(n.parameter);
        }
      }
    }
  }
  for (int i = 0; i < records; ++i) {
    const ModSampleRecord& s = samples[i];
    // A record without explicit data gets lengthWords * 2 ramp bytes seeded with its index, so
    // every sample's bytes differ.
    std::vector<std::uint8_t> data = s.data.empty() ? rampData(s.lengthWords * 2u, static_cast<std::uint8_t>(i)) : s.data;
    out.insert(out.end(), data.begin(), data.end());
  }
  // The optional mark and its tag follow the sample data.
  if (trailer) {
    const std::uint8_t mark[] = {0x00, 0x11, 0x55, 0x33, 0x22, 0x11, 0x01};
    out.insert(out.end(), std::begin(mark), std::end(mark));
    out.push_back(trailerTag);
  }
  return out;
}

}  // namespace brellix::testing
