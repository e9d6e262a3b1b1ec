// The reader of each format: one file each (read_<format>.cpp), called by LoadModule through the
// reader table with the file at its start and the header preset by recognition. A reader
// returns the first nonzero load code of its steps (sample loading alone may return 1) and, when
// that is 0 or 1, has resolved its track numbers.
#pragma once

#include <cstdint>

#include "sorvante/readers/reader_context.h"

namespace sorvante {

using ReaderEntry = std::int16_t (*)(ReaderContext& context);

// Every MOD variant: codes 1, 4, 5, 13 and 21 to 36.
std::int16_t readMod(ReaderContext& context);

std::int16_t readS3m(ReaderContext& context);
std::int16_t readStm(ReaderContext& context);
std::int16_t read669(ReaderContext& context);
std::int16_t readMtm(ReaderContext& context);
std::int16_t readFar(ReaderContext& context);
std::int16_t readOkt(ReaderContext& context);
std::int16_t readUlt(ReaderContext& context);
std::int16_t readMed(ReaderContext& context);
std::int16_t readAmf(ReaderContext& context);
std::int16_t readPs16(ReaderContext& context);
std::int16_t readNo(ReaderContext& context);

// The reader of a format code, or null for a code without one.
ReaderEntry readerFor(std::uint8_t formatCode);

}  // namespace sorvante
