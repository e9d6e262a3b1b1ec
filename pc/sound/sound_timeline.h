// The machine's sound timeline: every device that makes sound writes its level changes here at
// exact virtual times; the renderer reads them back and turns them into host audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/sound/level_track.h"

namespace pc {

using SoundSourceId = std::size_t;

// Which host channel a source is heard on.
enum class SoundRoute : std::uint8_t { left, right, both };

// Full scale of a source level: a level of +-kFullScaleLevel is a full-scale host sample.
inline constexpr std::int32_t kFullScaleLevel = 32768;
// Gains are fixed point with kUnityGain = 1.0.
inline constexpr std::int32_t kUnityGain = 65536;

struct SoundSourceOptions {
  std::string name;
  SoundRoute route = SoundRoute::both;
  // A unipolar signal (the PC speaker) heard through a coupling capacitor: its constant part
  // fades out in the renderer instead of sitting on the output as an offset.
  bool acCoupled = false;
  // Whether every change of the level counts as output activity. Sources whose level moves all
  // the time while nothing audible changes (a carrier wave) report activity themselves.
  bool changesAreActivity = true;
  // The corner of the source's own physical low-pass, 0 for none. A speaker cone and its driver
  // do not follow a pulse-width carrier: only the slow changes of its average are heard.
  double lowPassHz = 0;
};

// A device that works out its levels lazily (a DAC fed by DMA, a synthesiser, a timer-driven
// speaker). It is asked to catch up before its output is read or what it depends on changes.
class SoundProducer {
 public:
  virtual ~SoundProducer() = default;
  virtual void produceUntil(Ticks when) = 0;
};

class SoundTimeline final : public Component {
 public:
  struct Source {
    SoundSourceOptions options;
    LevelTrack level;
    LevelTrack gainLeft{kUnityGain};
    LevelTrack gainRight{kUnityGain};
  };

  explicit SoundTimeline(Machine& machine) : machine_(machine) {}
  SoundTimeline(const SoundTimeline&) = delete;
  SoundTimeline& operator=(const SoundTimeline&) = delete;

  SoundSourceId addSource(SoundSourceOptions options);
  void addProducer(SoundProducer& producer);
  void removeProducer(SoundProducer& producer);

  // The source's level from `when` on. A change of level is output activity (see the options).
  void setLevel(SoundSourceId source, Ticks when, std::int32_t level) {
    Source& s = sources_[source];
    if (s.level.set(when, level) && s.options.changesAreActivity) noteActivity(when);
  }
  // The mixer gains applied to the source from `when` on (fixed point, kUnityGain = 1.0).
  void setGain(SoundSourceId source, Ticks when, std::int32_t left, std::int32_t right);
  std::int32_t level(SoundSourceId source) const { return sources_[source].level.last(); }

  // What a listener hears changed (devices whose level changes are not all audible report
  // this themselves); it is output activity for the machine.
  void noteActivity(Ticks when) {
    machine_.noteOutputActivityAt(when);
    noteSound(when);
  }
  // A device took a new sample, even one equal to the last. Samples that follow each other
  // within kStreamingGap are a program streaming sound, silent or not.
  static constexpr Ticks kStreamingGap = milliseconds(2);
  void noteFeed(Ticks when) {
    if (when - lastFeed_ <= kStreamingGap) noteSound(when);
    lastFeed_ = when;
  }

  // A device that writes a run of samples straight into its tracks (LevelTrack::set) reports
  // them here afterwards, from its second sample at `second` to its last at `last` (the first
  // goes through noteFeed and setLevel as usual): the same as noteFeed and setLevel for each,
  // provided the samples follow each other within kStreamingGap and `last` − `second` is at
  // most kQuietGap (see canReportAsRun). `lastChange`: the time of the last of them that
  // changed a level, kNoChange if none did.
  static constexpr Ticks kNoChange = -1;
  static constexpr bool canReportAsRun(Ticks spacing, Ticks length) {
    return spacing <= kStreamingGap && length <= kQuietGap;
  }
  void noteRun(Ticks second, Ticks last, Ticks lastChange) {
    noteFeed(second);
    noteSound(last);
    lastFeed_ = last;
    if (lastChange != kNoChange) machine_.noteOutputActivityAt(lastChange);
  }

  // Where the sound ended: the last activity or streamed sample, leaving out a final short
  // burst after a long silence (a program switching its output off after the music: the click
  // of the speaker switch, a chip reset).
  static constexpr Ticks kQuietGap = seconds(1);
  static constexpr Ticks kSwitchOffBurst = milliseconds(50);
  Ticks soundEnd() const;

  // Brings every producer up to `when`; call before reading the tracks or changing what a
  // producer depends on.
  void sync(Ticks when);
  // Forgets everything before `when` (nothing is rendered): the levels in force are kept.
  void discardUntil(Ticks when);

  std::vector<Source>& sources() { return sources_; }
  const std::vector<Source>& sources() const { return sources_; }
  Machine& machine() { return machine_; }

 private:
  Machine& machine_;
  std::vector<Source> sources_;
  std::vector<SoundProducer*> producers_;
  void noteSound(Ticks when) {
    if (when <= lastSound_) return;
    if (when - lastSound_ > kQuietGap) {
      endBeforeBurst_ = lastSound_;
      burstStart_ = when;
    }
    lastSound_ = when;
  }

  bool syncing_ = false;
  Ticks lastFeed_ = -kStreamingGap - 1;
  Ticks lastSound_ = 0;
  Ticks burstStart_ = 0;
  Ticks endBeforeBurst_ = 0;
};

}  // namespace pc
