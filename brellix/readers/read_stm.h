// Reader for four-channel STM modules, and the STM effect translation.
#pragma once

#include <cstdint>

#include "brellix/readers/format_effects.h"

namespace brellix {

// Command in the low nibble of the cell's third byte, parameter in its fourth.
EffectCode translateStmEffect(std::uint8_t command, std::uint8_t parameter);

}  // namespace brellix
