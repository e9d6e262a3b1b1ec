// ULT effect translation.
#include "brellix/readers/ult_effect.h"

namespace brellix {

namespace {
constexpr std::uint8_t kBalance = 0x0B;
constexpr std::uint8_t kVolume = 0x0C;
constexpr std::uint8_t kExtended = 0x0E;
constexpr std::uint8_t kSetVolume = 13;
constexpr std::uint8_t kFirstExtended = 17;
constexpr std::uint8_t kVolumeOffset = 166;  // the file's volume byte minus this is the volume
}  // namespace

EffectCode translateUltEffect(std::uint8_t effectByte, std::uint8_t parameter) {
  const std::uint8_t command = effectByte & 0x0F;
  switch (command) {
    case kBalance: return {};
    case kVolume: return {kSetVolume, static_cast<std::uint8_t>(parameter - kVolumeOffset)};
    case kExtended:
      return {static_cast<std::uint8_t>(kFirstExtended + (effectByte >> 4)), static_cast<std::uint8_t>(parameter & 0x0F)};
    default:
      if (command == 0 && parameter == 0) return {};
      return {static_cast<std::uint8_t>(command + 1), parameter};
  }
}

}  // namespace brellix
