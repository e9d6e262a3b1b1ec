// Reader for OKT (Oktalyzer) modules, and the OKT effect translation.
#pragma once

#include <cstdint>

#include "brellix/readers/translated_effect.h"

namespace brellix {

TranslatedEffect translateOktEffect(std::uint8_t command, std::uint8_t parameter);

}  // namespace brellix
