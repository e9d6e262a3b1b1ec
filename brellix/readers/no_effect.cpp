// "NO" module effect translation: the effect byte's high nibble picks a MOD command.
#include "brellix/readers/no_effect.h"

#include <array>

namespace brellix {

namespace {
constexpr std::array<std::uint8_t, 16> kModCommandOfNibble = {0, 4, 13, 2, 1, 0, 0, 5, 6, 11, 7, 10, 0, 3, 9, 12};
constexpr std::uint8_t kSetSpeed = 16;
constexpr std::uint8_t kSetVolume = 13;
}  // namespace

EffectCode translateNoEffect(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int row, Pattern& pattern) {
  EffectCode code = translateModEffect(kModCommandOfNibble[b2 >> 4], b3, row, pattern);
  if (b2 == 0x0F && b3 != 0) code = {kSetSpeed, b3};
  // The volume is spread over the effect byte's low nibble and b1's high nibble.
  if (code.effect == kSetVolume) code.parameter = static_cast<std::uint8_t>((((b2 & 0x0F) << 4) + (b1 >> 4)) >> 2);
  return code;
}

}  // namespace brellix
