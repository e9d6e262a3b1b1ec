// Small rules the effect translations of the 669, S3M, STM and OKT readers share.
#pragma once

#include <cstdint>

#include "brellix/engine/effect_numbers.h"
#include "brellix/readers/mod_effect.h"

namespace brellix {

// Position jump (12) and pattern break (14) end their pattern with the row that holds them.
constexpr bool endsPattern(std::uint8_t code) { return code == effect::kPositionJump || code == effect::kPatternBreak; }

// Order numbers are stored 1-based in one byte; a file's order number 255 cannot become
// 256, so it stays 255 instead of wrapping to order 0, which does not exist.
constexpr std::uint8_t oneBasedOrder(std::uint8_t zeroBased) {
  return zeroBased == 0xFF ? 0xFF : static_cast<std::uint8_t>(zeroBased + 1);
}

// Commands a format knows but the player does not act on are kept as 36 and above; the offset
// saturates so that a stray high command byte can never wrap onto a real effect number.
constexpr std::uint8_t unrecognisedEffect(unsigned command) {
  constexpr unsigned kFirstKept = effect::kLastHandled + 1;
  return static_cast<std::uint8_t>(command + kFirstKept > 255 ? 255 : command + kFirstKept);
}

}  // namespace brellix
