// The common effect numbering every reader translates into: MOD command n is n + 1, MOD Ex is
// 17 + x, plus the extra arpeggio forms.
#pragma once

#include <cstdint>

namespace brellix::effect {

inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kArpeggio = 1;
inline constexpr std::uint8_t kPortaUp = 2;
inline constexpr std::uint8_t kPortaDown = 3;
inline constexpr std::uint8_t kTonePorta = 4;
inline constexpr std::uint8_t kVibrato = 5;
inline constexpr std::uint8_t kTonePortaVolSlide = 6;
inline constexpr std::uint8_t kVibratoVolSlide = 7;
inline constexpr std::uint8_t kTremolo = 8;
inline constexpr std::uint8_t kSampleOffset = 10;
inline constexpr std::uint8_t kVolumeSlide = 11;
inline constexpr std::uint8_t kPositionJump = 12;
inline constexpr std::uint8_t kSetVolume = 13;
inline constexpr std::uint8_t kPatternBreak = 14;
inline constexpr std::uint8_t kSetSpeed = 16;
inline constexpr std::uint8_t kFilter = 17;
inline constexpr std::uint8_t kFinePortaUp = 18;
inline constexpr std::uint8_t kFinePortaDown = 19;
inline constexpr std::uint8_t kFineVolumeUp = 27;
inline constexpr std::uint8_t kFineVolumeDown = 28;
inline constexpr std::uint8_t kArpeggioDownBaseUp = 33;
inline constexpr std::uint8_t kArpeggioFourStep = 34;
inline constexpr std::uint8_t kNoAction = 35;
// Numbers above this one are kept by some readers but do nothing.
inline constexpr std::uint8_t kLastHandled = 35;

}  // namespace brellix::effect
