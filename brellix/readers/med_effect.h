// The MED effect translation into the common effect numbering.
#pragma once

#include <cstdint>

#include "brellix/readers/mod_effect.h"

namespace brellix {

struct MedEffect {
  EffectCode code;
  bool endsBlock = false;  // command 0xF with parameter 0: the block ends with this line
  friend bool operator==(const MedEffect&, const MedEffect&) = default;
};

// `command` is the cell's command field, of which the low nibble counts.
MedEffect translateMedEffect(std::uint8_t command, std::uint8_t parameter);

}  // namespace brellix
