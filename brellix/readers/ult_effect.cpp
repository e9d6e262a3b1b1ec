// ULT effect translation.
#include "brellix/readers/ult_effect.h"

#include <algorithm>

#include "brellix/engine/effect_numbers.h"

namespace brellix {

namespace {
constexpr std::uint8_t kBalance = 0x0B;
constexpr std::uint8_t kVolume = 0x0C;
constexpr std::uint8_t kExtended = 0x0E;
constexpr std::uint8_t kFirstExtended = 17;
constexpr std::uint8_t kVolumeOffset = 166;  // the file's volume byte minus this is the volume
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint8_t kLastSpeed = 48;      // effect 16 sets the speed up to 48, the tempo above

// Effect 16 with parameter 0 does nothing.
bool acts(const EffectCode& code) { return code.effect != 0 && !(code.effect == effect::kSetSpeed && code.parameter == 0); }

bool isRowWide(const EffectCode& code) {
  return code.effect == effect::kPositionJump || code.effect == effect::kPatternBreak || code.effect == effect::kSetSpeed;
}

// The same command acting on the same thing: the later one replaces the earlier.
bool sameTarget(const EffectCode& a, const EffectCode& b) {
  if (a.effect != b.effect) return false;
  return a.effect != effect::kSetSpeed || (a.parameter > kLastSpeed) == (b.parameter > kLastSpeed);
}

// A tone portamento or vibrato that goes on with its remembered values, joined with a volume
// slide: effects 6 and 7 do exactly both. Effect 0 when they do not join.
std::uint8_t joinedWithVolumeSlide(const EffectCode& pitch, const EffectCode& slide, bool hasNote) {
  if (hasNote || pitch.parameter != 0 || slide.effect != effect::kVolumeSlide) return 0;
  if (pitch.effect == effect::kTonePorta) return effect::kTonePortaVolSlide;
  if (pitch.effect == effect::kVibrato) return effect::kVibratoVolSlide;
  return 0;
}

}  // namespace

EffectCode translateUltCommand(std::uint8_t command, std::uint8_t parameter) {
  switch (command) {
    case kBalance: return {};
    case kVolume: return {effect::kSetVolume, static_cast<std::uint8_t>(parameter - kVolumeOffset)};
    case kExtended:
      return {static_cast<std::uint8_t>(kFirstExtended + (parameter >> 4)), static_cast<std::uint8_t>(parameter & 0x0F)};
    default:
      if (command == 0 && parameter == 0) return {};
      return {static_cast<std::uint8_t>(command + 1), parameter};
  }
}

UltCellEffects translateUltEffects(std::uint8_t effects, std::uint8_t parameter, std::uint8_t secondParameter,
                                   bool hasNote) {
  const EffectCode first = translateUltCommand(static_cast<std::uint8_t>(effects >> 4), secondParameter);
  const EffectCode last = translateUltCommand(static_cast<std::uint8_t>(effects & 0x0F), parameter);
  if (!acts(first)) return {last};
  if (!acts(last) || sameTarget(first, last)) return {acts(last) ? last : first};

  if (first.effect == effect::kSetVolume || last.effect == effect::kSetVolume) {
    const EffectCode& volume = last.effect == effect::kSetVolume ? last : first;
    const EffectCode& other = last.effect == effect::kSetVolume ? first : last;
    return {other, static_cast<std::uint8_t>(std::min(volume.parameter, kMaxVolume) + 1)};
  }
  if (isRowWide(first)) return {last, 0, first};
  if (isRowWide(last)) return {first, 0, last};
  if (const std::uint8_t joined = joinedWithVolumeSlide(first, last, hasNote)) return {{joined, last.parameter}};
  if (const std::uint8_t joined = joinedWithVolumeSlide(last, first, hasNote)) return {{joined, first.parameter}};
  return {last, 0, {}, true};
}

}  // namespace brellix
