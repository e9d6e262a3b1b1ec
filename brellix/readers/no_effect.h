// The "NO" module effect translation into the common effect numbering.
#pragma once

#include <cstdint>

#include "brellix/readers/mod_effect.h"

namespace brellix {

class Pattern;

// Cell bytes b1..b3 after empty fields (0xFF) have been read as 0; `row` is 0-based. A break
// or jump ends `pattern` with that row, as for MOD.
EffectCode translateNoEffect(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, int row, Pattern& pattern);

}  // namespace brellix
