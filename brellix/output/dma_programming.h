// Programming one channel of the 8237 DMA controllers for a transfer to a device.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace brellix {

// Mode byte of device 6: single transfer, auto-initialise, memory to device (the channel is
// or-ed in).
inline constexpr std::uint8_t kDmaModeAutoInitRead = 0x58;

// Masks the channel, sets mode, address, page and count (length - 1), and unmasks it.
// Channels 0, 1 and 3 use the first controller, 5 to 7 the second (word addresses); channels 2
// (the floppy) and 4 (the cascade) are refused. Returns whether the channel was programmed.
bool programDma(pc::Machine& machine, std::uint8_t channel, std::uint8_t mode, std::uint32_t linear, std::uint16_t length);

}  // namespace brellix
