// FAR effect translation.
#include "brellix/readers/far_effect.h"

namespace brellix {

namespace {
constexpr std::uint8_t kSetTempo = 0xF;
constexpr std::uint8_t kSetSpeed = 16;
}  // namespace

EffectCode translateFarEffect(std::uint8_t effectByte) {
  // For example, 0xF6 has high nibble 0xF and becomes speed 16 with parameter 6; every other byte
  // gives a default EffectCode.
  if ((effectByte >> 4) == kSetTempo) return {kSetSpeed, static_cast<std::uint8_t>(effectByte & 0x0F)};
  return {};
}

}  // namespace brellix
