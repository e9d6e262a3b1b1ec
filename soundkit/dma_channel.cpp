// Channel programming and DMA memory.
#include "soundkit/dma_channel.h"

#include <array>

#include "pc/dos_calls.h"

namespace soundkit {

namespace {
constexpr std::array<std::uint16_t, 4> kPagePort = {0x87, 0x83, 0x81, 0x82};
constexpr std::uint16_t kMaskPort = 0x0A;
constexpr std::uint16_t kModePort = 0x0B;
constexpr std::uint16_t kFlipFlopPort = 0x0C;
constexpr std::uint8_t kMaskBit = 0x04;
constexpr std::uint32_t kPageBytes = 0x10000;
constexpr std::uint32_t kDmaReach = 0x100000;
}  // namespace

void programDmaChannel(pc::Machine& machine, std::uint8_t channel, std::uint8_t mode, std::uint32_t linear, std::uint32_t length) {
  const auto sub = static_cast<std::uint8_t>(channel & 3);
  const auto addressPort = static_cast<std::uint16_t>(sub * 2);
  const auto countPort = static_cast<std::uint16_t>(sub * 2 + 1);
  const auto count = static_cast<std::uint16_t>(length - 1);
  machine.out8(kMaskPort, static_cast<std::uint8_t>(sub | kMaskBit));
  machine.out8(kFlipFlopPort, 0);
  machine.out8(kModePort, static_cast<std::uint8_t>(mode | sub));
  machine.out8(addressPort, static_cast<std::uint8_t>(linear & 0xFF));
  machine.out8(addressPort, static_cast<std::uint8_t>((linear >> 8) & 0xFF));
  machine.out8(kPagePort[sub], static_cast<std::uint8_t>(linear >> 16));
  machine.out8(countPort, static_cast<std::uint8_t>(count & 0xFF));
  machine.out8(countPort, static_cast<std::uint8_t>(count >> 8));
  machine.out8(kMaskPort, sub);
}

void maskDmaChannel(pc::Machine& machine, std::uint8_t channel) {
  machine.out8(kMaskPort, static_cast<std::uint8_t>((channel & 3) | kMaskBit));
}

std::uint32_t dmaBytesLeft(pc::Machine& machine, std::uint8_t channel) {
  const auto countPort = static_cast<std::uint16_t>((channel & 3) * 2 + 1);
  pc::InterruptGuard guard(machine);
  machine.out8(kFlipFlopPort, 0);
  const std::uint8_t low = machine.in8(countPort);
  const std::uint8_t high = machine.in8(countPort);
  return ((std::uint32_t{high} << 8) | low) + 1u;
}

bool DmaBuffer::allocate(std::uint32_t bytes) {
  release();
  if (bytes == 0 || bytes > kPageBytes) return false;
  // Twice the size always holds a stretch that does not cross a page boundary.
  const std::uint32_t paragraphs = (2 * bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return false;
  pc::dos::Result block = pc::dos::allocate(machine_, static_cast<std::uint16_t>(paragraphs));
  if (!block.ok()) return false;
  std::uint32_t start = std::uint32_t{block.value} << 4;
  if (start / kPageBytes != (start + bytes - 1) / kPageBytes) start = (start / kPageBytes + 1) * kPageBytes;
  if (start + bytes > kDmaReach) {
    pc::dos::free(machine_, block.value);
    return false;
  }
  segment_ = block.value;
  linear_ = start;
  bytes_ = bytes;
  return true;
}

void DmaBuffer::release() {
  if (segment_ == 0) return;
  if (!machine_.switchedOff()) pc::dos::free(machine_, segment_);
  segment_ = 0;
  linear_ = 0;
  bytes_ = 0;
}

void DmaBuffer::fill(std::uint8_t value) {
  for (std::uint32_t i = 0; i < bytes_; ++i) machine_.memory().write8(linear_ + i, value);
}

}  // namespace soundkit
