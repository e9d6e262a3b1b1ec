// Reader for S3M modules in the usual header layout and in the early one, and the S3M effect
// translation.
#pragma once

#include <cstdint>

#include "brellix/readers/translated_effect.h"

namespace brellix {

enum class S3mLayout { usual, early };

// Command 1 = "A", 2 = "B", ...; info is the byte after it.
TranslatedEffect translateS3mEffect(std::uint8_t command, std::uint8_t info, S3mLayout layout);

}  // namespace brellix
