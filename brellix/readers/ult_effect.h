// The ULT effect translation into the common effect numbering.
#pragma once

#include <cstdint>

#include "brellix/readers/mod_effect.h"

namespace brellix {

// The low nibble of the effect byte is the command, `parameter` the byte after it; the high
// nibble (the event's second command) serves only as the sub-command of command 0xE. ULT
// commands never shorten a pattern.
EffectCode translateUltEffect(std::uint8_t effectByte, std::uint8_t parameter);

}  // namespace brellix
