// Builds small MOD files in memory for the converter's tests: title, sample records, orders,
// signature, patterns cell by cell and sample data, in the 31- or the 15-sample form.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brastel::test {

// Lengths and loop values count 2-byte words; the default loop of 1 word is what trackers write
// for no loop.
struct ModSampleSpec {
  std::string name;
  std::uint16_t lengthWords = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loopStartWords = 0;
  std::uint16_t loopLengthWords = 1;
  std::vector<std::uint8_t> data;  // written as is; when shorter than the length, zeros follow
};

struct ModCellSpec {
  std::uint16_t period = 0;
  int sample = 0;  // 0..31
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// Byte 0 holds sample bit 4 and period bits 8 to 11, byte 1 the period's low byte, byte 2 the
// sample's low nibble over the effect: period 428, sample 17, effect 0xF, parameter 6 give 0x11
// 0xAC 0x1F 0x06.
inline std::array<std::uint8_t, 4> modCellBytes(const ModCellSpec& cell) {
  return {static_cast<std::uint8_t>((cell.sample & 0x10) | ((cell.period >> 8) & 0x0F)),
          static_cast<std::uint8_t>(cell.period & 0xFF),
          static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)), cell.parameter};
}

class ModWriter {
 public:
  ModWriter(std::string signature = "M.K.", int channels = 4) : signature_(std::move(signature)), channels_(channels) {}

  std::string title = "test song";
  std::uint8_t songLength = 1;
  std::uint8_t restart = 0x7F;
  std::array<std::uint8_t, 128> orders{};
  // Always 31 specs; the 15-sample form writes only the first 15.
  std::vector<ModSampleSpec> samples = std::vector<ModSampleSpec>(31);
  bool fifteenSample = false;  // no signature, 15 sample records, orders at 470
  bool writeSampleData = true;

  int channels() const { return channels_; }
  // Patterns are created on demand; every cell starts empty.
  void setCell(int pattern, int row, int channel, const ModCellSpec& cell) {
    auto& bytes = pattern_(pattern);
    auto cellBytes = modCellBytes(cell);
    // Row and channel are not checked; rows run 0 to 63 and the cell lands at (row × channels +
    // channel) × 4.
    std::copy(cellBytes.begin(), cellBytes.end(), bytes.begin() + (row * channels_ + channel) * 4);
  }
  void setRawCell(int pattern, int row, int channel, std::array<std::uint8_t, 4> raw) {
    std::copy(raw.begin(), raw.end(), pattern_(pattern).begin() + (row * channels_ + channel) * 4);
  }
  // 64 rows × 4 bytes a channel: 1024 bytes for 4 channels.
  std::size_t patternBytes() const { return static_cast<std::size_t>(64 * channels_ * 4); }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out;
    auto text = [&](const std::string& s, std::size_t width) {
      for (std::size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    };
    // MOD fields are big-endian, high byte first.
    auto big16 = [&](std::uint16_t v) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    };
    text(title, 20);
    const int records = fifteenSample ? 15 : 31;
    for (int i = 0; i < records; ++i) {
      const auto& s = samples[static_cast<std::size_t>(i)];
      text(s.name, 22);
      big16(s.lengthWords);
      out.push_back(s.finetune);
      out.push_back(s.volume);
      big16(s.loopStartWords);
      big16(s.loopLengthWords);
    }
    out.push_back(songLength);
    out.push_back(restart);
    out.insert(out.end(), orders.begin(), orders.end());
    // The signature is padded with zeros or cut to 4 bytes; the 15-sample form has none.
    if (!fifteenSample) text(signature_, 4);
    // The highest of all 128 orders, not just the song's, decides how many patterns follow; unset
    // patterns up to it are written as zeros, and set ones above it are left out.
    const int highest = *std::max_element(orders.begin(), orders.end());
    for (int p = 0; p <= highest; ++p) {
      if (static_cast<std::size_t>(p) < patterns_.size() && !patterns_[static_cast<std::size_t>(p)].empty())
        out.insert(out.end(), patterns_[static_cast<std::size_t>(p)].begin(), patterns_[static_cast<std::size_t>(p)].end());
      else
        out.insert(out.end(), patternBytes(), 0);
    }
    if (writeSampleData) {
      for (int i = 0; i < records; ++i) {
        const auto& s = samples[static_cast<std::size_t>(i)];
        std::vector<std::uint8_t> data = s.data;
        // Data is cut or zero-padded to exactly twice the word length.
        data.resize(std::size_t{s.lengthWords} * 2, 0);
        out.insert(out.end(), data.begin(), data.end());
      }
    }
    return out;
  }

 private:
  // Grows the list to reach `number` and zero-fills a pattern on first use, so unset cells read as
  // empty.
  std::vector<std::uint8_t>& pattern_(int number) {
    if (patterns_.size() <= static_cast<std::size_t>(number)) patterns_.resize(static_cast<std::size_t>(number) + 1);
    auto& bytes = patterns_[static_cast<std::size_t>(number)];
    if (bytes.empty()) bytes.assign(patternBytes(), 0);
    return bytes;
  }

  std::string signature_;
  int channels_;
  std::vector<std::vector<std::uint8_t>> patterns_;
};

}  // namespace brastel::test
