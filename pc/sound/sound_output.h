// Drives the renderer in virtual time: every few milliseconds the producers catch up, the new
// output samples are rendered and handed to the attached sink (or forgotten without one).
#pragma once

#include <memory>
#include <vector>

#include "pc/event_queue.h"
#include "pc/machine.h"
#include "pc/sound/audio_sink.h"
#include "pc/sound/box_renderer.h"
#include "pc/sound/render_worker.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

class SoundOutput final : public Component {
 public:
  // Virtual time between two renders; short enough for a small audio queue, long enough to
  // cost nothing.
  static constexpr Ticks kRenderPeriod = milliseconds(5);
  // With no sink nothing is rendered: the timeline is only emptied now and then, and lazy
  // producers report their activity, so the period can be long.
  static constexpr Ticks kDiscardPeriod = milliseconds(100);
  // Rendering aside, nobody waits for the sound: longer stretches cost less to hand over.
  static constexpr Ticks kAsidePeriod = milliseconds(50);

  SoundOutput(Machine& machine, SoundTimeline& timeline);
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Sends everything from now on to `sink` (null: nowhere). The sink must outlive the
  // attachment; detach (attach null) or flush before destroying it.
  void attach(AudioSink* sink);
  AudioSink* sink() const { return sink_; }
  // Whether rendering runs on a worker thread beside the machine (RenderWorker): for sinks
  // that take frames as fast as they come and do not pace the machine. Off by default.
  void setRenderAside(bool on);
  // Renders everything up to the current virtual time into the sink (and, rendering aside,
  // waits until it is there).
  void flush();
  // How many of the frames handed to the sink since it was attached start before `when`.
  std::uint64_t framesBefore(Ticks when) const;

 private:
  void renderNow();
  Ticks period() const;

  Machine& machine_;
  SoundTimeline& timeline_;
  AudioSink* sink_ = nullptr;
  std::unique_ptr<BoxRenderer> renderer_;
  bool renderAside_ = false;
  std::unique_ptr<RenderWorker> worker_;  // declared after the renderer: it goes first
  std::uint64_t firstIndex_ = 0;
  std::vector<StereoFrame> frames_;
  Event tick_;
};

}  // namespace pc
