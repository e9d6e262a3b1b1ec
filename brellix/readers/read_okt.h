// Reader for OKT (Oktalyzer) modules, and the OKT effect translation.
#pragma once

#include <cstdint>

#include "brellix/readers/format_effects.h"

namespace brellix {

EffectCode translateOktEffect(std::uint8_t command, std::uint8_t parameter);

}  // namespace brellix
