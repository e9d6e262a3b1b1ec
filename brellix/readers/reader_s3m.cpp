// Reads S3M modules: header, order list, paragraph tables, packed patterns and instruments.
#include "brellix/readers/reader_s3m.h"

namespace brellix {

TranslatedEffect translateS3mEffect(std::uint8_t command, std::uint8_t info, S3mLayout layout) {
  const auto high = static_cast<std::uint8_t>(info >> 4);
  const auto low = static_cast<std::uint8_t>(info & 0x0F);
  switch (command) {
    case 1: return {16, layout == S3mLayout::early ? high : info};  // A: speed
    case 2: return {12, oneBasedOrder(info)};                      // B: position jump
    case 3: return {14, info};                                     // C: pattern break
    case 4:                                                        // D: volume slide
      if (info > 0xF0) return {28, low};                           // DFx: fine down
      if (low == 0x0F && info > 0x0F) return {27, high};           // DxF: fine up
      return {11, info};
    case 5: return info > 0xF0 ? TranslatedEffect{19, low} : TranslatedEffect{3, info};  // E: down
    case 6: return info > 0xF0 ? TranslatedEffect{18, low} : TranslatedEffect{2, info};  // F: up
    case 7: return {4, info};                                      // G: tone portamento
    case 8: return {5, info};                                      // H: vibrato
    case 10: return {1, info};                                     // J: arpeggio
    default: return {unrecognisedEffect(command), info};
  }
}

}  // namespace brellix
