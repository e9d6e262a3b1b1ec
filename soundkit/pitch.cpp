// Tables behind the pitch arithmetic, worked out once.
#include "soundkit/pitch.h"

#include <cmath>

namespace soundkit {

namespace {

// Built once by tables(). Period of note n is kMiddlePeriod * 2^((60-n)/12), so note 72 gives 3424
// and note 48 gives 13696.
struct Tables {
  std::array<std::int32_t, 128> periods{};
  std::array<std::int32_t, 16> semitoneFactors{};  // 2^(-k/12) in 16.16
  std::array<std::int32_t, kWaveSteps> wave{};
  Tables() {
    for (int n = 0; n < 128; ++n)
      periods[n] = static_cast<std::int32_t>(std::lround(kMiddlePeriod * std::pow(2.0, (kMiddleNote - n) / 12.0)));
    // k = 0 gives 65536 (1.0) and k = 12 gives 32768 (0.5).
    for (int k = 0; k < 16; ++k) semitoneFactors[k] = static_cast<std::int32_t>(std::lround(65536.0 * std::pow(2.0, -k / 12.0)));
    // Step 16 gives 255, step 48 gives -255, and steps 0 and 32 give 0.
    for (int i = 0; i < kWaveSteps; ++i) wave[i] = static_cast<std::int32_t>(std::lround(255.0 * std::sin(2.0 * 3.14159265358979323846 * i / kWaveSteps)));
  }
};

// The function-local static builds the tables on the first call only, with thread-safe
// initialisation.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

// Masking wraps instead of failing: note 128 reads note 0, and -1 reads note 127.
std::int32_t periodOfNote(int note) { return tables().periods[static_cast<std::size_t>(note & 127)]; }

std::int32_t raiseBySemitones(std::int32_t period, int semitones) {
  // The 64-bit product is needed because a period up to 0x7FFFFF times 65536 exceeds 32 bits. For
  // example, 6848 raised by 12 semitones gives 6848*32768>>16 = 3424, and semitones 16 wraps to 0.
  const std::int64_t scaled = std::int64_t{period} * tables().semitoneFactors[static_cast<std::size_t>(semitones & 15)];
  const auto raised = static_cast<std::int32_t>(scaled >> 16);
  return raised < kLowestPeriod ? kLowestPeriod : raised;
}

// The mask works because kWaveSteps is a power of two: step 65 reads 1, and -1 reads 63.
std::int32_t waveAt(int step) { return tables().wave[static_cast<std::size_t>(step & (kWaveSteps - 1))]; }

}  // namespace soundkit
