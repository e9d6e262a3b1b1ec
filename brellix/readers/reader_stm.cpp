// Reads STM modules: header, 31 sample records, order list, 4-channel patterns and signed
// sample data.
#include "brellix/readers/reader_stm.h"

namespace brellix {

TranslatedEffect translateStmEffect(std::uint8_t command, std::uint8_t parameter) {
  switch (command) {
    case 0: return {0, parameter};
    case 1: return {16, static_cast<std::uint8_t>(parameter >> 4)};  // A: speed in the high nibble
    case 2: return {12, oneBasedOrder(parameter)};                   // B: position jump
    case 3: return {14, parameter};                                  // C: pattern break
    case 4: return {11, parameter};                                  // D: volume slide
    case 5: return {3, parameter};                                   // E: slide down
    case 6: return {2, parameter};                                   // F: slide up
    case 7: return {4, parameter};                                   // G: tone portamento
    case 8: return {5, parameter};                                   // H: vibrato
    case 10: return {1, parameter};                                  // J: arpeggio
    default: return {unrecognisedEffect(command), parameter};
  }
}

}  // namespace brellix
