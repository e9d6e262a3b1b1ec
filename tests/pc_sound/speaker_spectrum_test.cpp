// The PC speaker's physical low-pass on the rendered spectrum: a pulse-width player's carrier
// (12052 Hz, the pulses' rate) is not heard, its music (a 440 Hz tone in the pulse widths) is.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "pc/devices/sound/pc_speaker.h"
#include "pc/sound/box_renderer.h"

namespace pc {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kFftSize = 1 << 15;

// Magnitudes of the Hann-windowed spectrum of `samples` (the first kFftSize), bin k at
// k * kRate / kFftSize Hz.
std::vector<double> spectrum(const std::vector<StereoFrame>& frames, std::size_t from) {
  std::vector<std::complex<double>> x(kFftSize);
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kFftSize);
    x[i] = frames[from + i].left * window;
  }
  for (std::size_t i = 1, j = 0; i < kFftSize; ++i) {  // bit-reversed order
    std::size_t bit = kFftSize >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= kFftSize; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t start = 0; start < kFftSize; start += length) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
        const std::complex<double> a = x[start + k], b = x[start + k + length / 2] * w;
        x[start + k] = a + b;
        x[start + k + length / 2] = a - b;
      }
    }
  }
  std::vector<double> magnitude(kFftSize / 2);
  for (std::size_t k = 0; k < magnitude.size(); ++k) magnitude[k] = std::abs(x[k]);
  return magnitude;
}

double strongestBetween(const std::vector<double>& magnitude, double lowHz, double highHz) {
  double strongest = 0;
  for (std::size_t k = 0; k < magnitude.size(); ++k) {
    const double hz = static_cast<double>(k) * kRate / kFftSize;
    if (hz >= lowHz && hz <= highHz) strongest = std::max(strongest, magnitude[k]);
  }
  return strongest;
}

double decibels(double ratio) { return 20 * std::log10(ratio); }

// One second of pulses at 12052 Hz whose widths carry a 440 Hz tone at half depth, rendered.
std::vector<StereoFrame> renderPulseWidthTone(double lowPassHz) {
  Machine machine;
  SoundTimeline timeline(machine);
  const SoundSourceId speaker = timeline.addSource({"speaker", SoundRoute::both, true, false, lowPassHz});
  const Ticks period = pitCounts(99);
  for (Ticks start = 0; start < seconds(1); start += period) {
    const double t = static_cast<double>(start) / kTicksPerSecond;
    const double width = 0.5 + 0.25 * std::sin(2 * std::numbers::pi * 440 * t);
    timeline.setLevel(speaker, start, PcSpeaker::kOnLevel);
    timeline.setLevel(speaker, start + static_cast<Ticks>(width * static_cast<double>(period)), 0);
  }
  BoxRenderer renderer(kRate);
  std::vector<StereoFrame> frames;
  renderer.render(timeline, seconds(1), frames);
  return frames;
}

TEST(SpeakerLowPass, TheCarrierIsGoneAndTheMusicStays) {
  // From 0.2 s on: the coupling capacitor has settled.
  const auto plain = spectrum(renderPulseWidthTone(0), kRate / 5);
  const auto speaker = spectrum(renderPulseWidthTone(PcSpeaker::kConeCornerHz), kRate / 5);
  const double tone = strongestBetween(speaker, 430, 450);
  // Without the cone's low-pass the carrier is louder than the music; with it, far below it,
  // and so is everything it folds back into the audible band.
  EXPECT_GT(strongestBetween(plain, 11500, 12500), strongestBetween(plain, 430, 450));
  EXPECT_LT(decibels(strongestBetween(speaker, 11500, 12500) / tone), -55);
  EXPECT_LT(decibels(strongestBetween(speaker, 6000, 22050) / tone), -50);
  // The tone itself passes at its level.
  EXPECT_NEAR(decibels(tone / strongestBetween(plain, 430, 450)), 0, 0.5);
}

}  // namespace
}  // namespace pc
