// Renders the sound timeline at the host rate: each source's piecewise-constant level is
// integrated over each output sample (a box filter), scaled by its gains and summed per side.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/sound/sound_timeline.h"

namespace pc {

struct StereoFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;
  friend bool operator==(const StereoFrame&, const StereoFrame&) = default;
};

// One stretch of output samples and what rendering it needs of the timeline, taken out of it:
// every source's level and gains from the stretch's start and their changes before its end. A
// stretch can so be rendered later, on another thread, while the machine goes on.
struct RenderJob {
  using Slice = LevelSlice;
  struct Source {
    SoundRoute route = SoundRoute::both;
    bool acCoupled = false;
    double lowPassHz = 0;
    Slice level;
    Slice gainLeft;
    Slice gainRight;
  };
  std::uint64_t first = 0;  // index of the first output sample
  std::size_t count = 0;
  std::vector<Source> sources;
};

class BoxRenderer {
 public:
  explicit BoxRenderer(std::uint32_t rateHz);

  std::uint32_t rateHz() const { return rate_; }
  // Output sample `index` covers [sampleStart(index), sampleStart(index + 1)); sample 0 starts
  // at virtual time 0, so every sample boundary is an exact function of the rate.
  Ticks sampleStart(std::uint64_t index) const;
  // The first output sample that starts at or after `when`.
  std::uint64_t indexAt(Ticks when) const;
  // Begins with that sample.
  void startAt(Ticks when) { next_ = indexAt(when); }
  std::uint64_t nextIndex() const { return next_; }
  Ticks renderedUntil() const { return sampleStart(next_); }

  // Appends every output sample that ends at or before `until` and is not rendered yet, and
  // consumes the timeline's changes up to the end of the last one: take, then renderJob.
  void render(SoundTimeline& timeline, Ticks until, std::vector<StereoFrame>& out);

  // The two halves of render. `take` moves the samples that are due into `job` (false when
  // none are) and consumes the timeline up to their end; `renderJob` appends their frames to
  // `out`. Jobs are rendered in the order they were taken. The halves share no state, so one
  // thread may take while another renders.
  bool take(SoundTimeline& timeline, Ticks until, RenderJob& job);
  void renderJob(const RenderJob& job, std::vector<StereoFrame>& out);

 private:
  struct Coupling {
    double input = 0;
    double output = 0;
  };
  // An eighth-order Butterworth low-pass, four biquad sections, run at kLowPassOversampling
  // times the output rate so that the carrier's harmonics are gone before the samples are
  // taken (otherwise they fold back into the audible band).
  struct LowPass {
    static constexpr std::size_t kSections = 4;
    struct Section {
      double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
      double z1 = 0, z2 = 0;
    };
    double cornerHz = 0;
    Section sections[kSections];
    bool settled() const;
  };
  static constexpr std::uint32_t kLowPassOversampling = 4;

  // Whether the source makes no sound in the job (then its coupling is left at rest).
  static bool quiet(const RenderJob::Source& source, Coupling& coupling, const LowPass& lowPass);
  // Renders the job when each side hears at most one plain source of its own at a steady
  // gain; false, with nothing written, otherwise.
  bool renderSidesDirectly(const RenderJob& job, StereoFrame* frames);
  void addSource(const RenderJob::Source& source, Coupling& coupling, LowPass& lowPass, std::size_t count, std::uint64_t first);
  // Integrates a low-passed source into average_ (count output samples from `first`).
  void integrateLowPassed(const RenderJob::Slice& level, LowPass& lowPass, std::size_t count, std::uint64_t first);
  void designLowPass(LowPass& lowPass, double cornerHz) const;
  std::uint64_t lastBoundAtOrBefore(Ticks when) const;

  // Taking side.
  std::uint32_t rate_;
  std::uint64_t next_ = 0;
  RenderJob job_;
  // Rendering side.
  double couplingPole_;
  std::vector<Ticks> bounds_;
  std::vector<std::int32_t> average_;
  std::vector<std::int64_t> left_;
  std::vector<std::int64_t> right_;
  std::vector<Coupling> couplings_;
  std::vector<LowPass> lowPasses_;
  std::vector<Ticks> fineBounds_;
  std::vector<std::int32_t> fineAverage_;
};

}  // namespace pc
