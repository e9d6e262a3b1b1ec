// Box-filter rendering of the sound timeline into stereo 16-bit frames.
#include "pc/sound/box_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

namespace {

// Corner of the coupling capacitor's high-pass: low enough to keep every audible tone.
constexpr double kCouplingCornerHz = 10.0;

// Saturates a mixed 64-bit value to the 16-bit sample range, so a sum that overflows gives the
// nearest extreme rather than wrapping.
std::int16_t clampSample(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// To the nearest integer (ties to even), in one instruction where SSE2 is there.
std::int32_t nearest(double value) {
#if defined(__SSE2__)
  // Both paths round by the current floating-point rounding mode, which is to nearest with ties to
  // even unless a caller has changed it.
  return _mm_cvtsd_si32(_mm_set_sd(value));
#else
  return static_cast<std::int32_t>(std::lrint(value));
#endif
}

// A slice's plain changes in time order.
class PlainChanges {
 public:
  // Used only for slices without runs: it steps through the raw entries and never expands a run.
  explicit PlainChanges(const RenderJob::Slice& slice) : change_(slice.changes.data()), end_(change_ + slice.changes.size()) {}
  // The next change's time (kNever after the last) and level.
  Ticks time() const { return change_ < end_ ? change_->time : kNever; }
  // Valid only while time() is not kNever; integrateChanges calls it only after seeing a change
  // before the sample's end.
  std::int32_t level() const { return change_->level; }
  void next() { ++change_; }

 private:
  const LevelChange* change_;
  const LevelChange* end_;
};

// Integrates the changes over the samples between consecutive `bounds`, from level `start` on,
// and hands each sample's average level to `put(k, average)`; every sample lasts
// `shortDuration` ticks or one more.
template <typename Changes, typename Put>
void integrateChanges(std::int64_t start, Changes changes, const std::vector<Ticks>& bounds, std::size_t count, Ticks shortDuration,
                      Put put) {
  // Boundaries step by a whole number of ticks plus an occasional carried tick, so a sample lasts
  // shortDuration or shortDuration + 1 ticks; both reciprocals are computed once per call.
  const double shortReciprocal = 1.0 / static_cast<double>(shortDuration);
  const double longReciprocal = 1.0 / static_cast<double>(shortDuration + 1);
  const Ticks* bound = bounds.data();
  Ticks nextChange = changes.time();
  std::int64_t level = start;
  for (std::size_t k = 0; k < count; ++k) {
    const Ticks end = bound[k + 1];
    // No change inside this sample: the average is exactly the held level, with no rounding.
    if (nextChange >= end) {
      put(k, static_cast<std::int32_t>(level));
      continue;
    }
    // Area-weighted sum of the levels. For example, a sample over [10, 14) at level 100 with a
    // change to 200 at 12 gives 100·2 + 200·2 = 600; 600 / 4 = 150.
    Ticks t = bound[k];
    std::int64_t sum = 0;
    do {
      // A change before the sample's start (possible for the first sample of a job) counts for
      // zero width and only sets the level.
      const Ticks at = std::max(nextChange, t);
      sum += level * (at - t);
      t = at;
      level = changes.level();
      changes.next();
      nextChange = changes.time();
    } while (nextChange < end);
    sum += level * (end - t);
    // Only two durations occur, so a sample that is not shortDuration long must be shortDuration +
    // 1.
    const Ticks duration = end - bound[k];
    // The average to the nearest level: a multiplication by the reciprocal, not a division.
    put(k, nearest(static_cast<double>(sum) * (duration == shortDuration ? shortReciprocal : longReciprocal)));
  }
}

// integrateChanges over `track`'s changes, its runs taken apart where it has any.
template <typename Put>
void integrate(const RenderJob::Slice& track, const std::vector<Ticks>& bounds, std::size_t count, Ticks shortDuration, Put put) {
  // The plain walker avoids the run bookkeeping of SliceChanges when the slice has no runs.
  if (track.runs.empty()) integrateChanges(track.start, PlainChanges(track), bounds, count, shortDuration, put);
  else integrateChanges(track.start, SliceChanges(track), bounds, count, shortDuration, put);
}

// The gain in force at the start of each sample.
class GainWalker {
 public:
  explicit GainWalker(const RenderJob::Slice& track) : changes_(track.changes), gain_(track.start) {}
  // Calls must come with non-decreasing times. A change at exactly `when` is already in force.
  std::int64_t at(Ticks when) {
    while (i_ < changes_.size() && changes_[i_].time <= when) gain_ = changes_[i_++].level;
    return gain_;
  }

 private:
  std::span<const LevelChange> changes_;
  std::size_t i_ = 0;
  std::int64_t gain_;
};

}  // namespace

// A rate of 0 becomes 1, so later divisions by rate_ are safe. The pole is exp(−2π·10/rate); at
// 44100 Hz that is about 0.99858.
BoxRenderer::BoxRenderer(std::uint32_t rateHz)
    : rate_(std::max<std::uint32_t>(rateHz, 1)),
      couplingPole_(std::exp(-2.0 * std::numbers::pi * kCouplingCornerHz / rate_)) {}

// Whole seconds and the leftover samples are converted apart, so index·kTicksPerSecond is never
// formed for large indices. The result is floor(index·kTicksPerSecond / rate).
Ticks BoxRenderer::sampleStart(std::uint64_t index) const {
  const std::uint64_t whole = index / rate_;
  const std::uint64_t part = index % rate_;
  return static_cast<Ticks>(whole) * kTicksPerSecond + static_cast<Ticks>(part) * kTicksPerSecond / rate_;
}

// The ceiling of when·rate / kTicksPerSecond. It is the smallest index whose floored start is at
// or after `when`, the exact inverse of sampleStart.
std::uint64_t BoxRenderer::indexAt(Ticks when) const {
  if (when <= 0) return 0;
  const auto seconds = static_cast<std::uint64_t>(when / kTicksPerSecond);
  const auto rest = static_cast<std::uint64_t>(when % kTicksPerSecond);
  return seconds * rate_ + (rest * rate_ + kTicksPerSecond - 1) / kTicksPerSecond;
}

std::uint64_t BoxRenderer::lastBoundAtOrBefore(Ticks when) const {
  std::uint64_t index = indexAt(when);
  // The ceiling lands one past `when` unless `when` is itself a boundary; stepping back gives the
  // last boundary at or before it.
  if (sampleStart(index) > when) --index;
  return index;
}

void BoxRenderer::render(SoundTimeline& timeline, Ticks until, std::vector<StereoFrame>& out) {
  if (take(timeline, until, job_)) renderJob(job_, out);
}

bool BoxRenderer::take(SoundTimeline& timeline, Ticks until, RenderJob& job) {
  // Sample next_ ends at sampleStart(next_ + 1); until that end has been reached, no sample is
  // complete.
  if (until < sampleStart(next_ + 1)) return false;
  job.first = next_;
  // The last boundary at or before `until` is L, so samples next_ to L − 1 are complete.
  job.count = static_cast<std::size_t>(lastBoundAtOrBefore(until) - next_);
  next_ += job.count;
  // The timeline is cut exactly at the last sample's end; changes at or after it stay for the next
  // job.
  const Ticks end = sampleStart(next_);
  auto& sources = timeline.sources();
  job.sources.resize(sources.size());
  for (std::size_t s = 0; s < sources.size(); ++s) {
    RenderJob::Source& slice = job.sources[s];
    slice.route = sources[s].options.route;
    slice.acCoupled = sources[s].options.acCoupled;
    slice.lowPassHz = sources[s].options.lowPassHz;
    sources[s].level.takeUntil(end, slice.level);
    sources[s].gainLeft.takeUntil(end, slice.gainLeft);
    sources[s].gainRight.takeUntil(end, slice.gainRight);
  }
  return true;
}

void BoxRenderer::renderJob(const RenderJob& job, std::vector<StereoFrame>& out) {
  const std::size_t count = job.count;
  // The boundaries step by the whole ticks of one sample, carrying the remainder exactly; two
  // clocks two samples apart, so that neither waits on its own carry at every sample.
  bounds_.resize(count + 2);
  const auto ticks = static_cast<std::uint64_t>(kTicksPerSecond);
  const std::uint64_t rate = rate_;
  // Each clock advances two samples per step: floor(2T / rate) ticks, plus one tick when its
  // remainder reaches the rate.
  const Ticks pairStep = static_cast<Ticks>(2 * ticks / rate);
  const std::uint64_t pairRemainder = 2 * ticks % rate;
  Ticks even = sampleStart(job.first);
  Ticks odd = sampleStart(job.first + 1);
  // The remainder of first·T mod rate, taken as (first mod rate)(T mod rate) mod rate to keep the
  // product small. It matches the fraction that sampleStart floors away.
  std::uint64_t evenRemainder = ((job.first % rate) * (ticks % rate)) % rate;
  std::uint64_t oddRemainder = (((job.first + 1) % rate) * (ticks % rate)) % rate;
  Ticks* const bounds = bounds_.data();
  for (std::size_t k = 0; k <= count; k += 2) {
    bounds[k] = even;
    bounds[k + 1] = odd;
    evenRemainder += pairRemainder;
    oddRemainder += pairRemainder;
    const bool evenCarry = evenRemainder >= rate;
    const bool oddCarry = oddRemainder >= rate;
    evenRemainder -= evenCarry ? rate : 0;
    oddRemainder -= oddCarry ? rate : 0;
    // A bool adds 0 or 1 tick, so the loop needs no branch.
    even += pairStep + evenCarry;
    odd += pairStep + oddCarry;
  }
  // Filter states only grow and are indexed by source position, so each source keeps its state
  // from job to job only while the timeline's source order stays the same.
  if (couplings_.size() < job.sources.size()) couplings_.resize(job.sources.size());
  if (lowPasses_.size() < job.sources.size()) lowPasses_.resize(job.sources.size());
  const std::size_t first = out.size();
  out.resize(first + count);
  StereoFrame* frames = out.data() + first;
  // On success the frames are already written; otherwise the sources are mixed in 64-bit sums
  // below.
  if (renderSidesDirectly(job, frames)) return;

  average_.resize(count);
  left_.assign(count, 0);
  right_.assign(count, 0);
  for (std::size_t s = 0; s < job.sources.size(); ++s) addSource(job.sources[s], couplings_[s], lowPasses_[s], count, job.first);
  // The shift by 16 scales the level × gain sums back to sample units, the scale that the
  // unity-gain path in renderSidesDirectly skips. An arithmetic shift rounds toward negative
  // infinity.
  for (std::size_t k = 0; k < count; ++k) frames[k] = StereoFrame{clampSample(left_[k] >> 16), clampSample(right_[k] >> 16)};
}

bool BoxRenderer::quiet(const RenderJob::Source& source, Coupling& coupling, const LowPass& lowPass) {
  // Level zero for the whole job: zero at the start and no change.
  const bool silent = source.level.changes.empty() && source.level.start == 0;
  const bool filtered = source.lowPassHz > 0;
  // A coupled or filtered source is silent too once what it last did has died away.
  const bool settled = coupling.input == 0 && std::abs(coupling.output) < 0.5 && (!filtered || lowPass.settled());
  // A plain source is quiet whenever its level is; a coupled or filtered one also needs its tail
  // to have died away. Zeroing the output makes the next sound start from rest.
  if (silent && ((!source.acCoupled && !filtered) || settled)) {
    coupling.output = 0;
    return true;
  }
  return false;
}

bool BoxRenderer::renderSidesDirectly(const RenderJob& job, StereoFrame* frames) {
  // The usual case, a sound card's two DACs with every other source quiet: each side hears one
  // plain source of its own at a steady gain, whose averages go straight into the frames.
  const RenderJob::Source* only[2] = {nullptr, nullptr};
  for (std::size_t s = 0; s < job.sources.size(); ++s) {
    const RenderJob::Source& source = job.sources[s];
    if (quiet(source, couplings_[s], lowPasses_[s])) continue;
    const bool right = source.route == SoundRoute::right;
    const RenderJob::Slice& gain = right ? source.gainRight : source.gainLeft;
    // Anything beyond the simple case falls back to mixing: a source on both sides, coupling, a
    // filter, a gain that changes, or a second source on the same side.
    if (source.route == SoundRoute::both || source.acCoupled || source.lowPassHz > 0 || !gain.changes.empty() || only[right]) return false;
    only[right] = &source;
  }
  const Ticks shortDuration = kTicksPerSecond / rate_;
  const std::size_t count = job.count;
  for (const bool right : {false, true}) {
    std::int16_t StereoFrame::*side = right ? &StereoFrame::right : &StereoFrame::left;
    // A side with no audible source gets explicit zeros in its frames.
    if (!only[right]) {
      for (std::size_t k = 0; k < count; ++k) frames[k].*side = 0;
      continue;
    }
    const std::int64_t gain = right ? only[right]->gainRight.start : only[right]->gainLeft.start;
    if (gain == kUnityGain) {
      // At full gain the average is the sample: no product to scale back.
      integrate(only[right]->level, bounds_, count, shortDuration, [frames, side](std::size_t k, std::int32_t average) {
        // The average already fits in an int32, so only the clamp to 16 bits is needed.
        frames[k].*side = static_cast<std::int16_t>(std::clamp(average, -32768, 32767));
      });
    } else {
      integrate(only[right]->level, bounds_, count, shortDuration,
                [frames, side, gain](std::size_t k, std::int32_t average) { frames[k].*side = clampSample((average * gain) >> 16); });
    }
  }
  return true;
}

bool BoxRenderer::LowPass::settled() const {
  for (const Section& s : sections)
    if (std::abs(s.z1) >= 0.5 || std::abs(s.z2) >= 0.5) return false;
  return true;
}

void BoxRenderer::designLowPass(LowPass& lowPass, double cornerHz) const {
  // Bilinear-transformed Butterworth sections (the audio cookbook's low-pass biquad).
  const double fineRate = static_cast<double>(rate_) * kLowPassOversampling;
  // The corner is capped at 0.45 of the fine rate to stay below its Nyquist limit. At 44100 Hz the
  // fine rate is 176400 Hz, so the cap is 79380 Hz.
  const double w0 = 2.0 * std::numbers::pi * std::min(cornerHz, 0.45 * fineRate) / fineRate;
  for (std::size_t k = 0; k < LowPass::kSections; ++k) {
    // The Butterworth Q for each section is 1/(2·sin((2k+1)π/16)): about 2.56, 0.90, 0.60 and
    // 0.51.
    const double q = 1.0 / (2.0 * std::sin((2.0 * static_cast<double>(k) + 1.0) * std::numbers::pi / (4.0 * LowPass::kSections)));
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    LowPass::Section& s = lowPass.sections[k];
    // The coefficients are divided by a0 ahead of time, so the per-sample update needs no
    // division.
    s.b0 = (1.0 - std::cos(w0)) / 2.0 / a0;
    s.b1 = (1.0 - std::cos(w0)) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * std::cos(w0) / a0;
    s.a2 = (1.0 - alpha) / a0;
    // A new design restarts the filter from rest.
    s.z1 = s.z2 = 0;
  }
  lowPass.cornerHz = cornerHz;
}

void BoxRenderer::integrateLowPassed(const RenderJob::Slice& level, LowPass& lowPass, std::size_t count, std::uint64_t first) {
  const std::uint64_t fineRate = static_cast<std::uint64_t>(rate_) * kLowPassOversampling;
  const std::size_t fineCount = count * kLowPassOversampling;
  // The fine samples' boundaries; every kLowPassOversampling-th is an output sample's own.
  fineBounds_.resize(fineCount + 1);
  const auto ticks = static_cast<std::uint64_t>(kTicksPerSecond);
  for (std::size_t k = 0; k <= fineCount; ++k) {
    const std::uint64_t index = first * kLowPassOversampling + k;
    // The same floored formula as sampleStart, so every fourth fine boundary equals an output
    // sample's boundary.
    fineBounds_[k] = static_cast<Ticks>(index / fineRate * ticks + index % fineRate * ticks / fineRate);
  }
  fineAverage_.resize(fineCount);
  std::int32_t* fine = fineAverage_.data();
  // Each fine sample lasts floor(T / fineRate) ticks or one more, as the integrator expects.
  integrate(level, fineBounds_, fineCount, static_cast<Ticks>(ticks / fineRate), [fine](std::size_t k, std::int32_t value) { fine[k] = value; });
  for (std::size_t k = 0; k < count; ++k) {
    double sum = 0;
    for (std::uint32_t j = 0; j < kLowPassOversampling; ++j) {
      double x = fine[k * kLowPassOversampling + j];
      for (LowPass::Section& s : lowPass.sections) {
        // Transposed direct form II: z1 and z2 carry each section's state across samples and jobs.
        const double y = s.b0 * x + s.z1;
        s.z1 = s.b1 * x - s.a1 * y + s.z2;
        s.z2 = s.b2 * x - s.a2 * y;
        x = y;
      }
      sum += x;
    }
    // The mean of the four filtered fine samples is the box average over the output sample.
    average_[k] = nearest(sum / kLowPassOversampling);
  }
}

void BoxRenderer::addSource(const RenderJob::Source& source, Coupling& coupling, LowPass& lowPass, std::size_t count, std::uint64_t first) {
  if (quiet(source, coupling, lowPass)) return;
  const bool filtered = source.lowPassHz > 0;
  // The filter is redesigned only when the corner changes, since a redesign clears its state.
  if (filtered && lowPass.cornerHz != source.lowPassHz) designLowPass(lowPass, source.lowPassHz);
  const Ticks shortDuration = kTicksPerSecond / rate_;
  const RenderJob::Slice& level = source.level;
  // The common case, a source heard on one side at a steady gain, goes straight to that side.
  const bool oneSide = source.route != SoundRoute::both;
  const RenderJob::Slice& sideGain = source.route == SoundRoute::right ? source.gainRight : source.gainLeft;
  // The same one-side, steady-gain case as renderSidesDirectly, added into the side's 64-bit sums.
  if (oneSide && !source.acCoupled && !filtered && sideGain.changes.empty()) {
    std::int64_t* side = (source.route == SoundRoute::right ? right_ : left_).data();
    const std::int64_t gain = sideGain.start;
    integrate(level, bounds_, count, shortDuration, [side, gain](std::size_t k, std::int32_t average) { side[k] += average * gain; });
    return;
  }
  std::int32_t* average = average_.data();
  if (filtered)
    integrateLowPassed(level, lowPass, count, first);
  else
    integrate(level, bounds_, count, shortDuration, [average](std::size_t k, std::int32_t value) { average[k] = value; });

  if (source.acCoupled) {
    for (std::size_t k = 0; k < count; ++k) {
      const double x = average_[k];
      // A one-pole high-pass, y = x − previous x + pole·previous y, with its state kept across
      // jobs.
      coupling.output = x - coupling.input + couplingPole_ * coupling.output;
      coupling.input = x;
      // Rounds half away from zero.
      average_[k] = static_cast<std::int32_t>(coupling.output + (coupling.output < 0 ? -0.5 : 0.5));
    }
  }

  auto accumulate = [&](std::vector<std::int64_t>& side, const RenderJob::Slice& gainTrack) {
    if (gainTrack.changes.empty()) {
      const std::int64_t gain = gainTrack.start;
      for (std::size_t k = 0; k < count; ++k) side[k] += average_[k] * gain;
      return;
    }
    // A gain change takes effect from the first sample that starts at or after it; a change within
    // a sample does not split that sample.
    GainWalker gain(gainTrack);
    for (std::size_t k = 0; k < count; ++k) side[k] += average_[k] * gain.at(bounds_[k]);
  };
  // A source routed to both sides passes both tests and is added twice, once with each gain.
  if (source.route != SoundRoute::right) accumulate(left_, source.gainLeft);
  if (source.route != SoundRoute::left) accumulate(right_, source.gainRight);
}

}  // namespace pc
