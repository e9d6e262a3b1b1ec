// Reads OKT modules: "OKTASONG" followed by IFF-style chunks.
#include "brellix/readers/reader_okt.h"

namespace brellix {

namespace {

// Command 31 packs set volume and four kinds of volume slide into its parameter.
TranslatedEffect translateOktVolume(std::uint8_t p) {
  if (p <= 0x40) return {13, p};                                        // set volume
  if (p <= 0x4F) return {11, static_cast<std::uint8_t>(p - 0x40)};      // slide down per frame
  if (p <= 0x5F) return {28, static_cast<std::uint8_t>(p - 0x50)};      // fine slide down
  if (p <= 0x6F) return {11, static_cast<std::uint8_t>((p - 0x60) * 16)};  // slide up per frame
  if (p <= 0x7F) return {27, static_cast<std::uint8_t>(p - 0x70)};      // fine slide up
  return {0, p};
}

}  // namespace

TranslatedEffect translateOktEffect(std::uint8_t command, std::uint8_t parameter) {
  switch (command) {
    case 1: return {3, parameter};
    case 2: return {2, parameter};
    case 10: return {33, parameter};  // arpeggio down/base/up
    case 11: return {34, parameter};  // arpeggio base/up/base/down
    case 15: return {17, parameter};  // filter
    case 25: return {12, oneBasedOrder(parameter)};
    case 27: return {26, parameter};
    case 28: return {16, parameter};
    case 31: return translateOktVolume(parameter);
    default: return {0, parameter};
  }
}

}  // namespace brellix
