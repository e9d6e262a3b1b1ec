// The 8237 byte channels (0-3) as the kit programs them, and the block of conventional memory
// the card reads from: DMA reaches only the first megabyte and cannot cross a 64 KB page.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace soundkit {

namespace dma {
inline constexpr std::uint8_t kModeSingleRead = 0x48;    // single transfer, memory to device
inline constexpr std::uint8_t kModeAutoInitRead = 0x58;  // the same, auto-initialised
}  // namespace dma

// Programs channel `channel` (0-3 move bytes, 5-7 words) for `length` bytes at `linear` and
// unmasks it.
void programDmaChannel(pc::Machine& machine, std::uint8_t channel, std::uint8_t mode, std::uint32_t linear, std::uint32_t length);
void maskDmaChannel(pc::Machine& machine, std::uint8_t channel);
// Units (bytes or words) the channel still has to move in its current round (the count + 1).
std::uint32_t dmaUnitsLeft(pc::Machine& machine, std::uint8_t channel);

// A block of conventional memory from DOS, placed so that `bytes` from `linear()` stay within
// one 64 KB page. Released when destroyed.
class DmaBuffer {
 public:
  explicit DmaBuffer(pc::Machine& machine) : machine_(machine) {}
  ~DmaBuffer() { release(); }
  DmaBuffer(const DmaBuffer&) = delete;
  DmaBuffer& operator=(const DmaBuffer&) = delete;

  // False when DOS has no block that fits.
  bool allocate(std::uint32_t bytes);
  void release();
  bool allocated() const { return segment_ != 0; }
  std::uint32_t linear() const { return linear_; }
  std::uint32_t bytes() const { return bytes_; }
  void fill(std::uint8_t value);

 private:
  pc::Machine& machine_;
  std::uint16_t segment_ = 0;
  std::uint32_t linear_ = 0;
  std::uint32_t bytes_ = 0;
};

}  // namespace soundkit
