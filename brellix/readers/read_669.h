// Reader for eight-channel 669 modules, and the 669 effect translation.
#pragma once

#include <cstdint>

#include "brellix/readers/format_effects.h"

namespace brellix {

struct Effect669 {
  EffectCode effect;
  bool raisesPeriod = false;  // command 3 detunes the cell's note by one period step instead
};

// Command in the high nibble of the cell's effect byte, value in the low one; value 0 is no effect.
Effect669 translate669Effect(std::uint8_t effectByte);

}  // namespace brellix
