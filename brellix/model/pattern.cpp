// Pattern block access.
#include "brellix/model/pattern.h"

#include <cstring>

namespace brellix {

Pattern::Pattern(memory::MemoryPool& blocks, std::uint8_t slots) : blocks_(blocks), slots_(slots) {
  // The block is a 4-byte header plus 2 bytes per slot; 4 slots give 12 bytes. Zeroing sets 0
  // rows, 0 channels and track 0 in every slot. A failed allocation leaves block_ null, so valid()
  // is false and ObjectList destroys the pattern.
  block_ = static_cast<std::uint8_t*>(blocks_.allocate(blockBytes()));
  if (block_) std::memset(block_, 0, blockBytes());
}

Pattern::~Pattern() { blocks_.release(block_, blockBytes()); }

std::uint16_t Pattern::trackNumber(int channel) const {
  if (channel < 1 || channel > slots_) return 0;
  // Track numbers are stored little-endian, and channel 1 sits at offset 4.
  const std::uint8_t* slot = block_ + kHeaderBytes + 2 * (channel - 1);
  return static_cast<std::uint16_t>(slot[0] | (slot[1] << 8));
}

void Pattern::setTrackNumber(int channel, std::uint16_t track) {
  if (channel < 1 || channel > slots_) return;
  std::uint8_t* slot = block_ + kHeaderBytes + 2 * (channel - 1);
  slot[0] = static_cast<std::uint8_t>(track & 0xFF);
  slot[1] = static_cast<std::uint8_t>(track >> 8);
}

}  // namespace brellix
