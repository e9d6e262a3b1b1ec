// The signature tests of the reader table, on the header buffer. Comparisons are exact and
// case-sensitive.
#pragma once

#include "brellix/readers/header_buffer.h"

namespace brellix {

bool isJmplay(const HeaderBuffer& header);       // "JMPLAY" at 0
bool is669(const HeaderBuffer& header);          // little-endian word 0x6669 ("if") at 0
bool isOkt(const HeaderBuffer& header);          // "OKTASONG" at 0
bool isS3mEarly(const HeaderBuffer& header);     // "SCRM" at 60
bool isS3m(const HeaderBuffer& header);          // "SCRM" at 44
bool isStm(const HeaderBuffer& header);          // "!Scream!" or "BMOD2STM" at 20
bool isPs16(const HeaderBuffer& header);         // "PS16" and 0xFE at 0
bool isMedMmd0(const HeaderBuffer& header);      // "MMD0" at 0
bool isMedMmd1(const HeaderBuffer& header);      // "MMD1" at 0
bool isMed(const HeaderBuffer& header);          // either of the two
bool isMtm(const HeaderBuffer& header);          // "MTM" at 0
bool isUlt(const HeaderBuffer& header);          // "MAS_UTrack_V" at 0
bool isNoModule(const HeaderBuffer& header);     // "NO", 0, 0, 0x14 at 0
bool isFar(const HeaderBuffer& header);          // "FAR" and 0xFE at 0

}  // namespace brellix
