// The conversion itself: reads a MOD from an open source once, from start to end, and writes
// the FAR to an open destination in order, seeking back only to shorten a pattern.
#pragma once

#include <cstdint>

#include "brastel/dos_file.h"
#include "brastel/error_numbers.h"

namespace brastel {

struct ConversionOptions {
  std::uint8_t transpose = 0;  // added modulo 256 to every note written
  bool wowFile = false;        // the source's name ends in ".WOW": "M.K." means 8 channels
};

// The buffer sample data goes through, taken for each sample and given back after it.
inline constexpr std::uint32_t kSampleBufferBytes = 65521;

ErrorNumber convertModToFar(DosFile& source, DosFile& destination, const ConversionOptions& options);

}  // namespace brastel
