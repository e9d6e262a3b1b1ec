// MOD effect translation.
#include "brellix/readers/mod_effect.h"

#include "brellix/model/pattern.h"

namespace brellix {

namespace {
constexpr std::uint8_t kExtended = 0xE;
constexpr std::uint8_t kFirstExtended = 17;
constexpr std::uint8_t kPositionJump = 12;
constexpr std::uint8_t kSetVolume = 13;
constexpr std::uint8_t kPatternBreak = 14;
constexpr std::uint8_t kMaxVolume = 64;
}  // namespace

EffectCode translateModEffect(std::uint8_t effectNibble, std::uint8_t parameter, int row, Pattern& pattern) {
  // By default the number is the nibble plus one: nibble 0xC becomes 13, set volume.
  EffectCode code{static_cast<std::uint8_t>(effectNibble + 1), parameter};
  if (effectNibble == kExtended) {
    // E commands spread out from 17 by the parameter's high nibble. For example, E93 becomes
    // effect 26 with parameter 3.
    code = EffectCode{static_cast<std::uint8_t>(kFirstExtended + (parameter >> 4)), static_cast<std::uint8_t>(parameter & 0x0F)};
  } else if (effectNibble == 0 && parameter == 0) {
    // A zero nibble with a zero parameter is no effect at all, not effect 1.
    code = EffectCode{};
  }
  // A jump or break cuts the pattern off after this row; a pattern that is already as short or
  // shorter is left alone.
  if ((code.effect == kPositionJump || code.effect == kPatternBreak) && pattern.rowCount() > row + 1) {
    pattern.setRowCount(static_cast<std::uint8_t>(row + 1));
  }
  if (code.effect == kSetVolume && code.parameter > kMaxVolume) code.parameter = kMaxVolume;
  // The jump's order number becomes 1-based.
  if (code.effect == kPositionJump) code.parameter = static_cast<std::uint8_t>(parameter + 1);
  // Only the low 6 bits count, plus one: parameter 0x45 gives 5 + 1 = 6.
  if (code.effect == kPatternBreak) code.parameter = static_cast<std::uint8_t>((parameter & 0x3F) + 1);
  return code;
}

}  // namespace brellix
