// The kit's pitch arithmetic: periods where note 60 is 6848 (16 times the Amiga period of the
// same note) and each semitone divides by the twelfth root of two, and the wave table that
// vibrato and tremolo run along.
#pragma once

#include <array>
#include <cstdint>

namespace soundkit {

inline constexpr std::int32_t kMiddlePeriod = 6848;  // note 60
inline constexpr int kMiddleNote = 60;
inline constexpr std::int32_t kLowestPeriod = 25;
inline constexpr std::int32_t kHighestPeriod = 0x7FFFFF;
inline constexpr std::int32_t kAmigaUnit = 16;  // internal periods per Amiga period unit

// The period of note 0..127.
std::int32_t periodOfNote(int note);
// `period` raised by `semitones` (0..15) semitones.
std::int32_t raiseBySemitones(std::int32_t period, int semitones);

// One cycle of 64 steps of a sine with amplitude 255, as vibrato and tremolo use it.
inline constexpr int kWaveSteps = 64;
std::int32_t waveAt(int step);

}  // namespace soundkit
