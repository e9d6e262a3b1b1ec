// Levels per panel row over the Sound Blaster Pro mixer registers.
#include "pellorin/mixer_levels.h"

#include <algorithm>

namespace pellorin {

namespace {
// Register of each row; 0 for the speaker, which has none on this card.
constexpr std::array<std::uint8_t, MixerLevels::kChannelCount> kRegisters{0x22, 0x04, 0x26, 0x2E, 0x0A, 0x00, 0x28};
}  // namespace

bool MixerLevels::getLevels(std::uint8_t channel, std::uint8_t& left, std::uint8_t& right) {
  if (!registers_) return false;
  left = 0;
  right = 0;
  if (channel >= kChannelCount || channel == kSpeaker) return false;
  std::uint8_t value = registers_->mixerRead(kRegisters[channel]);
  if (channel == kMicrophone) {
    left = right = static_cast<std::uint8_t>(value << 5);
  } else {
    left = value & 0xF0;
    right = static_cast<std::uint8_t>(value << 4);
  }
  return true;
}

void MixerLevels::setLevels(std::uint8_t channel, std::uint8_t left, std::uint8_t right) {
  if (!registers_ || channel >= kChannelCount || channel == kSpeaker) return;
  std::uint8_t value = channel == kMicrophone ? static_cast<std::uint8_t>(std::max(left, right) >> 5)
                                              : static_cast<std::uint8_t>((left & 0xF0) + (right >> 4));
  registers_->mixerWrite(kRegisters[channel], value);
}

}  // namespace pellorin
