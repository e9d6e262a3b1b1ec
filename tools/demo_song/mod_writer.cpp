// MOD encoding.
#include "mod_writer.h"

#include <algorithm>
#include <fstream>

namespace modwriter {

namespace {

// Writes exactly `width` bytes: longer text is cut, shorter text is padded with zeros, so "brellix
// demo" (12 chars) in a width of 20 gets 8 zero bytes.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Writes the low 16 bits high byte first; any bits above 16 are dropped.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> encodeMod(const ModSong& song) {
  std::vector<std::uint8_t> out;
  putText(out, song.title, 20);
  // Always writes 31 sample records; indexes past `song.samples` get a default record with an
  // empty name and length 0.
  for (std::size_t i = 0; i < 31; ++i) {
    ModSample sample = i < song.samples.size() ? song.samples[i] : ModSample{};
    putText(out, sample.name, 22);
    // The length is in 16-bit words, rounded up: 3201 bytes give 1601 words, which matches the pad
    // byte added after the data.
    putWord(out, static_cast<std::uint32_t>((sample.data.size() + 1) / 2));
    out.push_back(0);  // finetune
    out.push_back(sample.volume);
    putWord(out, sample.loopStart / 2);
    putWord(out, sample.loopLength ? sample.loopLength / 2 : 1);  // 1 word: no loop
  }
  out.push_back(static_cast<std::uint8_t>(song.orders.size()));
  out.push_back(song.restart);
  for (std::size_t i = 0; i < 128; ++i) out.push_back(i < song.orders.size() ? song.orders[i] : 0);
  putText(out, "M.K.", 4);
  std::size_t patternCount = 0;
  // The pattern count is the highest order number plus one, not `patterns.size()`: orders
  // {0,1,2,3,2,4} give 5 patterns, and any that are missing are written empty.
  for (std::uint8_t o : song.orders) patternCount = std::max<std::size_t>(patternCount, o + 1u);
  for (std::size_t p = 0; p < patternCount; ++p) {
    ModPattern pattern = p < song.patterns.size() ? song.patterns[p] : ModPattern{};
    for (const auto& row : pattern.rows) {
      for (const ModNote& n : row) {
        // Each cell packs into 4 bytes: the instrument's 0x10 bit with the period's top 4 bits,
        // then the period's low byte, then the instrument's low nibble with the effect nibble,
        // then the parameter.
        out.push_back(static_cast<std::uint8_t>((n.instrument & 0x10) | ((n.period >> 8) & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(n.period & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((n.instrument & 0x0F) << 4) | (n.effect & 0x0F)));
        out.push_back(n.parameter);
      }
    }
  }
  // Sample data follows in record order, and each odd-length sample gets one zero byte so that its
  // size agrees with its header's word count.
  for (const ModSample& sample : song.samples) {
    for (std::int8_t b : sample.data) out.push_back(static_cast<std::uint8_t>(b));
    if (sample.data.size() % 2) out.push_back(0);
  }
  return out;
}

// Encodes the whole song before opening the file; returns false if the file cannot be opened or
// written.
bool writeMod(const ModSong& song, const std::string& path) {
  std::vector<std::uint8_t> bytes = encodeMod(song);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace modwriter
