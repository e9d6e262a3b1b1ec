// Reads 669 modules: header, order/tempo/break lists, 25-byte sample records, 64 x 8 x 3-byte
// patterns and unsigned sample data.
#include "brellix/readers/reader_669.h"

namespace brellix {

Effect669 translate669Effect(std::uint8_t effectByte) {
  const auto command = static_cast<std::uint8_t>(effectByte >> 4);
  const auto value = static_cast<std::uint8_t>(effectByte & 0x0F);
  Effect669 result;
  if (value == 0) return result;
  switch (command) {
    case 0: result.effect = {2, value}; break;                                       // slide up
    case 1: result.effect = {3, value}; break;                                       // slide down
    case 2: result.effect = {4, value}; break;                                       // tone portamento
    case 3: result.raisesPeriod = true; break;                                       // detune
    case 4: result.effect = {5, static_cast<std::uint8_t>(value * 16 + 1)}; break;  // vibrato, depth 1
    case 5: result.effect = {16, value}; break;                                      // speed
    default: break;
  }
  return result;
}

}  // namespace brellix
