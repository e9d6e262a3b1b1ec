// The FAR effect translation into the common effect numbering.
#pragma once

#include <cstdint>

#include "brellix/readers/mod_effect.h"

namespace brellix {

// Only the set-tempo command (high nibble 0xF) is played, as a speed of its low nibble.
EffectCode translateFarEffect(std::uint8_t effectByte);

}  // namespace brellix
