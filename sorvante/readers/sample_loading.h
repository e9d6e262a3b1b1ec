// Sample data into the instruments, by the rules every reader shares: skipped when -s finds the
// instrument never played, short loops repeated to at least 256 bytes, long samples cut to
// 65510 bytes, signed data flipped to unsigned, and equal samples shared under -s.
#pragma once

#include <cstdint>
#include <span>

#include "sorvante/readers/reader_context.h"

namespace sorvante {

// Loads instrument `index` from the file's current position, where the reader has placed it;
// its length and loop fields hold what the file stores. A load code: 1 when the file ends
// inside the data (what was read is kept), -2 when it ends inside a repeated loop.
// Without `capped` a sample longer than 65510 bytes is kept whole.
std::int16_t loadSample(ReaderContext& context, std::uint8_t index, bool signedData, bool capped = true);

// Gives instrument `index` sample bytes that its reader has already read and decoded (packed or
// delta-coded data), by the same rules as loadSample. `bytes` shorter than the instrument's
// length means the file ended inside the data (result 1).
std::int16_t storeSample(ReaderContext& context, std::uint8_t index, std::span<const std::uint8_t> bytes, bool signedData,
                         bool capped = true);

// Every instrument in turn from the current position; stops at the first failure, leaving the
// instruments after it without data.
std::int16_t loadSamples(ReaderContext& context, bool signedData);

}  // namespace sorvante
