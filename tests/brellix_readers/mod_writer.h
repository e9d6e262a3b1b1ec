// Builds MOD files in memory for reader tests: header, sample records, orders, signature,
// patterns with notes placed by pattern, row and channel, sample data and the trailer mark.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace brellix::testing {

struct ModSampleRecord {
  std::string name;
  std::uint16_t lengthWords = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loopStartWords = 0;
  std::uint16_t loopLengthWords = 0;
  std::vector<std::uint8_t> data;  // empty: lengthWords × 2 bytes of a ramp
};

struct ModNote {
  std::uint16_t period = 0;      // 12 bits
  std::uint8_t instrument = 0;   // 0..31
  std::uint8_t effect = 0;       // nibble
  std::uint8_t parameter = 0;
};

class ModWriter {
 public:
  std::string title = "test song";
  std::string signature = "M.K.";  // empty: the 15-sample form
  int channels = 4;
  std::uint8_t songLength = 1;
  std::uint8_t restart = 0;
  std::array<std::uint8_t, 128> orders{};
  std::array<ModSampleRecord, 31> samples{};
  bool trailer = false;
  std::uint8_t trailerTag = 0x42;

  void note(int pattern, int row, int channel, ModNote n) { notes_[{pattern, row, channel}] = n; }
  bool fifteenSamples() const { return signature.empty(); }
  // "FLT8" files store each 8-channel pattern as two 4-channel halves, and their orders
  // count halves: order entry 2n names pattern n.
  bool storedInHalves() const { return signature == "FLT8"; }
  int patternCount() const;
  std::size_t patternDataOffset() const { return fifteenSamples() ? 600 : 1084; }

  std::vector<std::uint8_t> bytes() const;

 private:
  std::map<std::tuple<int, int, int>, ModNote> notes_;
};

// The bytes a sample of `words` words gets when the test gives no data.
std::vector<std::uint8_t> rampData(std::size_t bytes, std::uint8_t seed);

}  // namespace brellix::testing
