// Channel programming and DMA memory.
#include "soundkit/dma_channel.h"

#include <array>

#include "pc/dos_calls.h"

namespace soundkit {

namespace {
// Indexed by channel number: channel 1 uses 0x83 and channel 5 uses 0x8B.
constexpr std::array<std::uint16_t, 8> kPagePort = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
// The byte controller's registers; the word controller has them at 0xC0 + 2 x register.
struct ControllerPorts {
  std::uint16_t mask, mode, flipFlop, address, count;
};
ControllerPorts portsOf(std::uint8_t channel) {
  const auto sub = static_cast<std::uint16_t>(channel & 3);
  // Channel 5 (sub 1) gets address 0xC4 and count 0xC6. Channel 1 gets 0x02 and 0x03.
  if (channel >= 4) return {0xD4, 0xD6, 0xD8, static_cast<std::uint16_t>(0xC0 + 4 * sub), static_cast<std::uint16_t>(0xC2 + 4 * sub)};
  return {0x0A, 0x0B, 0x0C, static_cast<std::uint16_t>(2 * sub), static_cast<std::uint16_t>(2 * sub + 1)};
}
constexpr std::uint8_t kMaskBit = 0x04;
constexpr std::uint32_t kPageBytes = 0x10000;
constexpr std::uint32_t kDmaReach = 0x100000;
}  // namespace

void programDmaChannel(pc::Machine& machine, std::uint8_t channel, std::uint8_t mode, std::uint32_t linear, std::uint32_t length) {
  const ControllerPorts ports = portsOf(channel);
  const auto sub = static_cast<std::uint8_t>(channel & 3);
  const bool words = channel >= 4;
  // A word channel counts words and addresses them within a 128 KB page.
  const std::uint32_t address = words ? (linear >> 1) & 0xFFFF : linear & 0xFFFF;
  // The controller moves count + 1 units. 2 bytes on a byte channel give count 1, and 4 bytes on a
  // word channel give 2 words and count 1. A length of 0 wraps to 0xFFFF.
  const auto count = static_cast<std::uint16_t>((words ? length / 2 : length) - 1);
  // The channel stays masked while it is programmed, and the last write unmasks it. The flip-flop
  // reset makes each address and count pair go low byte first.
  machine.out8(ports.mask, static_cast<std::uint8_t>(sub | kMaskBit));
  machine.out8(ports.flipFlop, 0);
  machine.out8(ports.mode, static_cast<std::uint8_t>(mode | sub));
  machine.out8(ports.address, static_cast<std::uint8_t>(address & 0xFF));
  machine.out8(ports.address, static_cast<std::uint8_t>(address >> 8));
  // The page takes bits 16-23 of the linear address, so 0x23456 gives page 0x02.
  machine.out8(kPagePort[channel & 7], static_cast<std::uint8_t>(linear >> 16));
  machine.out8(ports.count, static_cast<std::uint8_t>(count & 0xFF));
  machine.out8(ports.count, static_cast<std::uint8_t>(count >> 8));
  machine.out8(ports.mask, sub);
}

void maskDmaChannel(pc::Machine& machine, std::uint8_t channel) {
  machine.out8(portsOf(channel).mask, static_cast<std::uint8_t>((channel & 3) | kMaskBit));
}

std::uint32_t dmaUnitsLeft(pc::Machine& machine, std::uint8_t channel) {
  const ControllerPorts ports = portsOf(channel);
  pc::InterruptGuard guard(machine);
  machine.out8(ports.flipFlop, 0);
  const std::uint8_t low = machine.in8(ports.count);
  const std::uint8_t high = machine.in8(ports.count);
  // The register holds units left minus one, so a reading of 0xFFFF gives 65536.
  return ((std::uint32_t{high} << 8) | low) + 1u;
}

bool DmaBuffer::allocate(std::uint32_t bytes) {
  release();
  // Size must be 1 to 65536 bytes. Any earlier block is released first.
  if (bytes == 0 || bytes > kPageBytes) return false;
  // Twice the size always holds a stretch that does not cross a page boundary.
  const std::uint32_t paragraphs = (2 * bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return false;
  pc::dos::Result block = pc::dos::allocate(machine_, static_cast<std::uint16_t>(paragraphs));
  if (!block.ok()) return false;
  std::uint32_t start = std::uint32_t{block.value} << 4;
  // If the stretch crosses a page, it moves to the next page start. Segment 0x1FFF with 32 bytes
  // would run 0x1FFF0-0x2000F, so it starts at 0x20000, still inside the 64-byte block.
  if (start / kPageBytes != (start + bytes - 1) / kPageBytes) start = (start / kPageBytes + 1) * kPageBytes;
  // A block that ends past the first megabyte is given back to DOS.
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
  // When the machine is switched off, the block is only forgotten, not freed through DOS.
  if (!machine_.switchedOff()) pc::dos::free(machine_, segment_);
  segment_ = 0;
  linear_ = 0;
  bytes_ = 0;
}

void DmaBuffer::fill(std::uint8_t value) {
  for (std::uint32_t i = 0; i < bytes_; ++i) machine_.memory().write8(linear_ + i, value);
}

}  // namespace soundkit
