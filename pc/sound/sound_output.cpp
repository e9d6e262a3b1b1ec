// Periodic rendering of the sound timeline into the attached sink.
#include "pc/sound/sound_output.h"

#include <algorithm>

namespace pc {

// The tick renders what is due and then re-arms itself one period() later, so a change made by
// attach or setRenderAside takes effect at the next re-arm.
SoundOutput::SoundOutput(Machine& machine, SoundTimeline& timeline)
    : machine_(machine), timeline_(timeline), tick_(machine.events(), [this] {
        renderNow();
        tick_.scheduleAt(machine_.now() + period());
      }) {
  tick_.scheduleAt(machine.now() + period());
}

// With no sink this is kDiscardPeriod (100 ms), with a worker kAsidePeriod (50 ms), and otherwise
// kRenderPeriod (5 ms).
Ticks SoundOutput::period() const { return !sink_ ? kDiscardPeriod : worker_ ? kAsidePeriod : kRenderPeriod; }

void SoundOutput::attach(AudioSink* sink) {
  // Flushing first lets the old sink receive everything due before its worker and renderer go; the
  // worker is reset before the renderer because it holds a reference to it.
  flush();
  worker_.reset();
  sink_ = sink;
  renderer_.reset();
  if (sink_) {
    renderer_ = std::make_unique<BoxRenderer>(sink_->rateHz());
    renderer_->startAt(machine_.now());
    // framesBefore counts from this index, so frames from an earlier attachment are not counted.
    firstIndex_ = renderer_->nextIndex();
    if (renderAside_) worker_ = std::make_unique<RenderWorker>(*renderer_, *sink_);
  }
  tick_.scheduleAt(machine_.now() + period());
}

void SoundOutput::setRenderAside(bool on) {
  if (on == renderAside_) return;
  AudioSink* sink = sink_;
  attach(nullptr);
  renderAside_ = on;
  attach(sink);
}

std::uint64_t SoundOutput::framesBefore(Ticks when) const {
  if (!renderer_) return 0;
  // Clamping to nextIndex leaves out frames not rendered yet: with firstIndex_ 1000, indexAt 1500
  // and nextIndex 1400, the result is 400.
  const std::uint64_t index = std::min(renderer_->indexAt(when), renderer_->nextIndex());
  return index > firstIndex_ ? index - firstIndex_ : 0;
}

void SoundOutput::flush() {
  // The last stretch is handed over first, and drain then waits until it has been written.
  renderNow();
  if (worker_) worker_->drain();
}

void SoundOutput::renderNow() {
  const Ticks now = machine_.now();
  timeline_.sync(now);
  if (!sink_) {
    // With no sink, nothing is rendered, but the tracks are still emptied up to now.
    timeline_.discardUntil(now);
    return;
  }
  if (worker_) {
    std::unique_ptr<RenderJob> job = worker_->freshJob();
    if (renderer_->take(timeline_, now, *job)) worker_->submit(std::move(job));
    else worker_->recycle(std::move(job));
    return;
  }
  frames_.clear();
  renderer_->render(timeline_, now, frames_);
  if (!frames_.empty()) sink_->write(frames_);
}

}  // namespace pc
