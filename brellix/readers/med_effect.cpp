// MED effect translation.
#include "brellix/readers/med_effect.h"

#include <algorithm>

namespace brellix {

namespace {
constexpr std::uint8_t kNoAction = 35;
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint8_t kNoteOff = 0xFF;
}  // namespace

MedEffect translateMedEffect(std::uint8_t command, std::uint8_t parameter) {
  // Only the low nibble counts, so command 0x13 is handled as 0x3.
  switch (command & 0x0F) {
    // A command 0 with a nonzero parameter becomes 35 (kNoAction); with a zero parameter it
    // becomes an empty {0, 0}.
    case 0x0: return {{parameter != 0 ? kNoAction : std::uint8_t{0}, parameter}};
    case 0x1: return {{2, parameter}};  // slide up
    case 0x2: return {{3, parameter}};  // slide down
    case 0x3: return {{4, parameter}};  // tone portamento
    case 0x4:
    case 0x5: return {{5, parameter}};  // vibrato
    case 0x6: return {{7, parameter}};
    case 0x7: return {{8, parameter}};
    case 0x8: return {{9, parameter}};
    case 0x9: return {{16, parameter}};  // speed or tempo
    case 0xA:
    case 0xD: return {{11, parameter}};  // volume slide
    // The volume is clamped, so parameter 0x50 (80) becomes 64.
    case 0xC: return {{13, std::min(parameter, kMaxVolume)}};
    case 0xF:
      // Parameter 0 gives {0, 1} and ends the block; 0xFF gives set volume 0; any other parameter
      // gives a default MedEffect.
      if (parameter == 0) return {{0, 1}, true};
      if (parameter == kNoteOff) return {{13, 0}};
      return {};
    // 0xB and 0xE become effect 0, keeping their parameter.
    default: return {{0, parameter}};  // 0xB, 0xE
  }
}

}  // namespace brellix
