// Signature tests of the reader table.
#include "brellix/readers/signatures.h"

#include <string_view>

namespace brellix {

namespace {
bool bytesAt(const HeaderBuffer& header, std::size_t offset, std::string_view bytes) {
  if (offset > header.size() || bytes.size() > header.size() - offset) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (header[offset + i] != static_cast<std::uint8_t>(bytes[i])) return false;
  return true;
}
using namespace std::string_view_literals;
}  // namespace

bool isJmplay(const HeaderBuffer& h) { return bytesAt(h, 0, "JMPLAY"); }
bool is669(const HeaderBuffer& h) { return (h[0] | (h[1] << 8)) == 0x6669; }
bool isOkt(const HeaderBuffer& h) { return bytesAt(h, 0, "OKTASONG"); }
bool isS3mEarly(const HeaderBuffer& h) { return bytesAt(h, 60, "SCRM"); }
bool isS3m(const HeaderBuffer& h) { return bytesAt(h, 44, "SCRM"); }
bool isStm(const HeaderBuffer& h) { return bytesAt(h, 20, "!Scream!") || bytesAt(h, 20, "BMOD2STM"); }
bool isPs16(const HeaderBuffer& h) { return bytesAt(h, 0, "PS16\xFE"sv); }
bool isMedMmd0(const HeaderBuffer& h) { return bytesAt(h, 0, "MMD0"); }
bool isMedMmd1(const HeaderBuffer& h) { return bytesAt(h, 0, "MMD1"); }
bool isMed(const HeaderBuffer& h) { return isMedMmd0(h) || isMedMmd1(h); }
bool isMtm(const HeaderBuffer& h) { return bytesAt(h, 0, "MTM"); }
bool isUlt(const HeaderBuffer& h) { return bytesAt(h, 0, "MAS_UTrack_V"); }
bool isNoModule(const HeaderBuffer& h) { return bytesAt(h, 0, "NO\0\0\x14"sv); }
bool isFar(const HeaderBuffer& h) { return bytesAt(h, 0, "FAR\xFE"sv); }

}  // namespace brellix
