// A sample (instrument): its name and, when it has data, a header with length, loop,
// default volume, pitch scale and the data blocks (signed 8-bit).
#pragma once

#include <cstdint>
#include <string_view>

#include "brellix/player_settings.h"
#include "memory/memory_pool.h"

namespace brellix {

struct SampleHeader {
  // A block holds at most this many bytes; longer samples continue in `data2`.
  static constexpr std::uint32_t kBlockBytes = 65520;
  // The pitch scale when a format stores none: period × 8192 / 8192.
  static constexpr std::uint16_t kNeutralRate = 8192;

  std::uint32_t length = 0;      // bytes
  std::uint32_t loopStart = 0;   // bytes
  std::uint32_t loopLength = 0;  // bytes; the mixer loops only when it is at least 4
  std::uint8_t volume = 0;       // 0..64
  std::uint16_t rateNumerator = 0;    // played period = period × numerator / denominator
  std::uint16_t rateDenominator = 0;
  std::int8_t* data = nullptr;   // bytes 0 .. min(length, 65520) − 1
  std::int8_t* data2 = nullptr;  // bytes 65520 .. length − 1 when length > 65520

  std::uint32_t firstBlockBytes() const { return length < kBlockBytes ? length : kBlockBytes; }
  std::uint32_t secondBlockBytes() const { return length > kBlockBytes ? length - kBlockBytes : 0; }
  // Byte `i` of the sample, wherever it is stored; 0 when the block is missing.
  std::int8_t byteAt(std::uint32_t i) const {
    if (i < kBlockBytes) return data && i < length ? data[i] : 0;
    return data2 && i < length ? data2[i - kBlockBytes] : 0;
  }
};

class Sample {
 public:
  Sample(memory::MemoryPool& blocks, const PlayerSettings& settings) : blocks_(blocks), settings_(settings) {}
  ~Sample();
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;
  bool valid() const { return true; }

  std::string_view name() const { return memory::storedText(name_); }
  // An empty name stores nothing. False when no memory was left for the name.
  bool setName(std::string_view text);

  // nullptr for a sample without data.
  const SampleHeader* header() const { return header_; }
  SampleHeader* header() { return header_; }

  // Replaces header and data with a copy of `header` (whose data blocks pass to the sample),
  // applies the neutral pitch scale when the numerator is 0, and halves the sample when the
  // setting asks for it. nullptr only releases. False when there was no memory for the
  // header: the given data blocks are then released and the sample has no data.
  bool setHeader(const SampleHeader* header);
  void releaseData();
  // Averages the sample down to half its length (only a one-block sample longer than 128
  // bytes whose loop is absent or at least 2000 bytes), doubling the numerator to keep pitch.
  void halve();

 private:
  memory::MemoryPool& blocks_;
  const PlayerSettings& settings_;
  std::uint8_t* name_ = nullptr;
  SampleHeader* header_ = nullptr;
};

// Releases the data blocks a header points to (the header itself is the caller's).
void releaseSampleBlocks(memory::MemoryPool& blocks, SampleHeader& header);

}  // namespace brellix
