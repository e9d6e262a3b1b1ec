// An effect command after translation into the player's common numbering.
#pragma once

#include <cstdint>

namespace brellix {

struct TranslatedEffect {
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;

  friend constexpr bool operator==(const TranslatedEffect&, const TranslatedEffect&) = default;
};

// Position jump (12) and pattern break (14) end their pattern with the row that holds them.
constexpr bool endsPattern(std::uint8_t effect) { return effect == 12 || effect == 14; }

// Order numbers are stored 1-based in one byte; a file's last order number 255 cannot become
// 256, so it stays 255 instead of wrapping to order 0, which does not exist.
constexpr std::uint8_t oneBasedOrder(std::uint8_t zeroBased) {
  return zeroBased == 0xFF ? 0xFF : static_cast<std::uint8_t>(zeroBased + 1);
}

// Commands a format knows but the player does not act on are kept as 36 and above; the offset
// saturates so that a stray high command byte can never wrap onto a real effect number.
constexpr std::uint8_t unrecognisedEffect(unsigned command) {
  return static_cast<std::uint8_t>(command + 36 > 255 ? 255 : command + 36);
}

}  // namespace brellix
