// Box-filter rendering of the sound timeline into stereo 16-bit frames.
#include "pc/sound/box_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

// Corner of the coupling capacitor's high-pass: low enough to keep every audible tone.
constexpr double kCouplingCornerHz = 10.0;

std::int16_t clampSample(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// Integrates `track` over the samples between consecutive `bounds` into `average`.
void integrate(const LevelTrack& track, const std::vector<Ticks>& bounds, std::size_t count, std::vector<std::int32_t>& average) {
  auto changes = track.pending();
  std::size_t i = 0;
  std::int64_t level = track.startLevel();
  for (std::size_t k = 0; k < count; ++k) {
    Ticks t = bounds[k];
    const Ticks end = bounds[k + 1];
    if (i >= changes.size() || changes[i].time >= end) {
      average[k] = static_cast<std::int32_t>(level);
      continue;
    }
    std::int64_t sum = 0;
    while (i < changes.size() && changes[i].time < end) {
      const Ticks at = std::max(changes[i].time, t);
      sum += level * (at - t);
      t = at;
      level = changes[i].level;
      ++i;
    }
    sum += level * (end - t);
    average[k] = static_cast<std::int32_t>(sum / (end - bounds[k]));
  }
}

// The gain in force at the start of each sample.
class GainWalker {
 public:
  explicit GainWalker(const LevelTrack& track) : changes_(track.pending()), gain_(track.startLevel()) {}
  std::int64_t at(Ticks when) {
    while (i_ < changes_.size() && changes_[i_].time <= when) gain_ = changes_[i_++].level;
    return gain_;
  }
  bool constant() const { return changes_.empty(); }

 private:
  std::span<const LevelChange> changes_;
  std::size_t i_ = 0;
  std::int64_t gain_;
};

}  // namespace

BoxRenderer::BoxRenderer(std::uint32_t rateHz)
    : rate_(std::max<std::uint32_t>(rateHz, 1)),
      couplingPole_(std::exp(-2.0 * std::numbers::pi * kCouplingCornerHz / rate_)) {}

Ticks BoxRenderer::sampleStart(std::uint64_t index) const {
  const std::uint64_t whole = index / rate_;
  const std::uint64_t part = index % rate_;
  return static_cast<Ticks>(whole) * kTicksPerSecond + static_cast<Ticks>(part) * kTicksPerSecond / rate_;
}

std::uint64_t BoxRenderer::indexAt(Ticks when) const {
  if (when <= 0) return 0;
  const auto seconds = static_cast<std::uint64_t>(when / kTicksPerSecond);
  const auto rest = static_cast<std::uint64_t>(when % kTicksPerSecond);
  return seconds * rate_ + (rest * rate_ + kTicksPerSecond - 1) / kTicksPerSecond;
}

void BoxRenderer::render(SoundTimeline& timeline, Ticks until, std::vector<StereoFrame>& out) {
  std::size_t count = 0;
  while (sampleStart(next_ + count + 1) <= until) ++count;
  if (count == 0) return;

  bounds_.resize(count + 1);
  for (std::size_t k = 0; k <= count; ++k) bounds_[k] = sampleStart(next_ + k);
  average_.resize(count);
  left_.assign(count, 0);
  right_.assign(count, 0);

  auto& sources = timeline.sources();
  if (couplings_.size() < sources.size()) couplings_.resize(sources.size());
  for (std::size_t s = 0; s < sources.size(); ++s) addSource(sources[s], couplings_[s], count);

  out.reserve(out.size() + count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(StereoFrame{clampSample(left_[k] >> 16), clampSample(right_[k] >> 16)});

  next_ += count;
  timeline.discardUntil(bounds_[count]);
}

void BoxRenderer::addSource(SoundTimeline::Source& source, Coupling& coupling, std::size_t count) {
  const bool silent = source.level.pendingCount() == 0 && source.level.startLevel() == 0;
  if (silent && !source.options.acCoupled) return;
  integrate(source.level, bounds_, count, average_);

  if (source.options.acCoupled) {
    for (std::size_t k = 0; k < count; ++k) {
      const double x = average_[k];
      coupling.output = x - coupling.input + couplingPole_ * coupling.output;
      coupling.input = x;
      average_[k] = static_cast<std::int32_t>(std::lround(coupling.output));
    }
  }

  const bool toLeft = source.options.route != SoundRoute::right;
  const bool toRight = source.options.route != SoundRoute::left;
  GainWalker gainLeft(source.gainLeft);
  GainWalker gainRight(source.gainRight);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t level = average_[k];
    if (toLeft) left_[k] += level * gainLeft.at(bounds_[k]);
    if (toRight) right_[k] += level * gainRight.at(bounds_[k]);
  }
}

}  // namespace pc
