// Port sequences of the DMA channel set-up.
#include "brellix/output/dma_programming.h"

#include <array>

namespace brellix {

namespace {
// Page register port for each channel number. Entries 2 and 4 are never written, because those
// channels are refused above.
constexpr std::array<std::uint16_t, 8> kPagePort = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
}

bool programDma(pc::Machine& machine, std::uint8_t channel, std::uint8_t mode, std::uint32_t linear, std::uint16_t length) {
  if (channel == 2 || channel == 4 || channel > 7) return false;
  const bool second = channel >= 4;
  const auto sub = static_cast<std::uint8_t>(channel & 3);
  const std::uint16_t maskPort = second ? 0xD4 : 0x0A;
  const std::uint16_t flipFlopPort = second ? 0xD8 : 0x0C;
  const std::uint16_t modePort = second ? 0xD6 : 0x0B;
  // Channel 5 gives sub 1, address port 0xC4 and count port 0xC6. Channel 1 gives ports 0x02 and
  // 0x03.
  const auto addressPort = static_cast<std::uint16_t>(second ? 0xC0 + 4 * sub : channel * 2);
  const auto countPort = static_cast<std::uint16_t>(second ? 0xC2 + 4 * sub : channel * 2 + 1);
  // The second controller addresses words, so its offset is the byte address halved.
  const auto offset = static_cast<std::uint16_t>(second ? (linear >> 1) & 0xFFFF : linear & 0xFFFF);
  const auto page = static_cast<std::uint8_t>(linear >> 16);

  // The channel stays masked while it is reprogrammed, so a half-set register pair is never acted
  // on.
  machine.out8(maskPort, static_cast<std::uint8_t>(sub | 4));
  // Resetting the flip-flop makes the next write to each 16-bit register its low byte.
  machine.out8(flipFlopPort, 0);
  machine.out8(modePort, static_cast<std::uint8_t>(mode | sub));
  machine.out8(addressPort, static_cast<std::uint8_t>(offset & 0xFF));
  machine.out8(addressPort, static_cast<std::uint8_t>(offset >> 8));
  machine.out8(kPagePort[channel], page);
  // The controller moves count + 1 units, so a length of 0 wraps to 0xFFFF.
  const auto count = static_cast<std::uint16_t>(length - 1);
  machine.out8(countPort, static_cast<std::uint8_t>(count & 0xFF));
  machine.out8(countPort, static_cast<std::uint8_t>(count >> 8));
  machine.out8(maskPort, sub);
  return true;
}

}  // namespace brellix
