// The reader table. Order matters where signatures overlap: the early S3M layout (SCRM at
// 60) goes before the normal one (SCRM at 44), and MOD, which has no reliable signature and
// takes any file that passes its plausibility test, is always tried last.
#include "brellix/readers/reader_table.h"

#include <array>

#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

namespace {
constexpr std::array<ReaderRow, 13> kRows = {{
    {"JMPLAY", isJmplay, readJmplay},
    {"669", is669, read669},
    {"OKT", isOkt, readOkt},
    {"S3M early layout", isS3mEarly, readS3mEarly},
    {"S3M", isS3m, readS3m},
    {"STM", isStm, readStm},
    {"PS16", isPs16, readPs16},
    {"MED", isMed, readMed},
    {"MTM", isMtm, readMtm},
    {"ULT", isUlt, readUlt},
    {"NO", isNoModule, readNoModule},
    {"FAR", isFar, readFar},
    {"MOD", nullptr, readMod},
}};
}  // namespace

std::span<const ReaderRow> readerTable() { return kRows; }

}  // namespace brellix
