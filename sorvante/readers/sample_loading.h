// Sample data into the instruments, by the rules every reader shares: skipped when -s finds the
// instrument never played, short loops repeated to at least 256 bytes, long samples cut to
// 65510 bytes, signed data flipped to unsigned, and equal samples shared under -s.
#pragma once

#include <cstdint>

#include "sorvante/readers/reader_context.h"

namespace sorvante {

// Loads instrument `index` from the file's current position, where the reader has placed it;
// its length and loop fields hold what the file stores. A load code: 1 when the file ends
// inside the data (what was read is kept), -2 when it ends inside a repeated loop.
std::int16_t loadSample(ReaderContext& context, std::uint8_t index, bool signedData);

// Every instrument in turn from the current position; stops at the first failure, leaving the
// instruments after it without data.
std::int16_t loadSamples(ReaderContext& context, bool signedData);

}  // namespace sorvante
