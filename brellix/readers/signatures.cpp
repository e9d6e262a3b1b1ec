// Signature tests of the reader table, with the signatures and their places from the layouts.
#include "brellix/readers/signatures.h"

#include <string_view>

#include "formats/byte_reader.h"
#include "formats/composer669_layout.h"
#include "formats/far_layout.h"
#include "formats/med_layout.h"
#include "formats/mtm_layout.h"
#include "formats/no_layout.h"
#include "formats/okt_layout.h"
#include "formats/ps16_layout.h"
#include "formats/s3m_layout.h"
#include "formats/stm_layout.h"
#include "formats/ult_layout.h"

namespace brellix {

namespace {
// Every string signature below goes through this one comparison. Offsets and bytes come from the
// format layout headers, so a signature that moves is changed there and not here.
bool bytesAt(const HeaderBuffer& header, std::size_t offset, std::string_view bytes) {
  return formats::ByteReader(header).matchesAt(offset, bytes);
}
}  // namespace

bool isJmplay(const HeaderBuffer& h) { return bytesAt(h, 0, "JMPLAY"); }
// The 669 test compares one little-endian 16-bit word, not a byte string, so it stays independent
// of the byte order of the stored constant.
bool is669(const HeaderBuffer& h) { return formats::ByteReader(h).u16leAt(0) == formats::composer669::kSignatureWord; }
bool isOkt(const HeaderBuffer& h) { return bytesAt(h, 0, formats::okt::kSignature); }
// The early and usual S3M tests look for the same signature and differ only in the offset. The
// offset is what tells the early header layout from the usual one.
bool isS3mEarly(const HeaderBuffer& h) { return bytesAt(h, formats::s3m::early::kSignatureOffset, formats::s3m::kSignature); }
bool isS3m(const HeaderBuffer& h) { return bytesAt(h, formats::s3m::kSignatureOffset, formats::s3m::kSignature); }
// Either of two tracker names at the same offset makes a file STM; the second comparison runs only
// when the first fails.
bool isStm(const HeaderBuffer& h) {
  return bytesAt(h, formats::stm::kTrackerOffset, formats::stm::kSignatureScream) ||
         bytesAt(h, formats::stm::kTrackerOffset, formats::stm::kSignatureBmod2stm);
}
bool isPs16(const HeaderBuffer& h) { return bytesAt(h, 0, formats::ps16::kSignature); }
bool isMedMmd0(const HeaderBuffer& h) { return bytesAt(h, 0, formats::med::kSignatureMmd0); }
bool isMedMmd1(const HeaderBuffer& h) { return bytesAt(h, 0, formats::med::kSignatureMmd1); }
// Only the two MED variants are accepted. The split tests remain for code that must know which of
// the two it has.
bool isMed(const HeaderBuffer& h) { return isMedMmd0(h) || isMedMmd1(h); }
bool isMtm(const HeaderBuffer& h) { return bytesAt(h, 0, formats::mtm::kSignature); }
bool isUlt(const HeaderBuffer& h) { return bytesAt(h, 0, formats::ult::kSignature); }
bool isNoModule(const HeaderBuffer& h) { return bytesAt(h, 0, formats::no::kSignature); }
bool isFar(const HeaderBuffer& h) { return bytesAt(h, 0, formats::far::kSignature); }

}  // namespace brellix
