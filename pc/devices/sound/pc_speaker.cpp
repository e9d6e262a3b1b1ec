// Port 0x61 and the speaker cone driven by timer channel 2.
#include "pc/devices/sound/pc_speaker.h"

namespace pc {

PcSpeaker::PcSpeaker(Machine& machine, SoundTimeline& timeline)
    : machine_(machine),
      timeline_(timeline),
      source_(timeline.addSource(SoundSourceOptions{"PC speaker", SoundRoute::both, true, false, kConeCornerHz})) {
  timeline_.addProducer(*this);
  claim_ = machine.ports().claim(kPort, 1, *this);
}

PcSpeaker::~PcSpeaker() { timeline_.removeProducer(*this); }

void PcSpeaker::connectTimer(SpeakerTimer* timer) {
  // Output up to now is produced with the old timer before the new timer's output sets the cone.
  produceUntil(machine_.now());
  timer_ = timer;
  timerChanged(machine_.now());
}

void PcSpeaker::setCone(Ticks when, bool on) {
  if (on == coneOn_) return;
  // The length of the phase that is ending is compared with the previous phase of the same kind.
  // Only a change counts as audible activity.
  const Ticks length = when - lastEdge_;
  Ticks& previous = coneOn_ ? lastOnLength_ : lastOffLength_;
  if (length != previous) timeline_.noteActivity(when);
  previous = length;
  coneOn_ = on;
  lastEdge_ = when;
  timeline_.setLevel(source_, when, on ? kOnLevel : 0);
}

void PcSpeaker::produceUntil(Ticks until) {
  if (until <= producedUntil_) return;
  if (timer_ && (control_ & kSpeakerData)) {
    // Timer edges are replayed only while the speaker data bit is set. Otherwise the cone holds
    // its position.
    for (Ticks t = timer_->nextOutputChange(producedUntil_); t <= until; t = timer_->nextOutputChange(t)) {
      setCone(t, timer_->output(t));
    }
  }
  producedUntil_ = until;
}

void PcSpeaker::timerChanged(Ticks now) {
  produceUntil(now);
  timeline_.noteFeed(now);
  setCone(now, (control_ & kSpeakerData) && timerOutput(now));
}

std::uint8_t PcSpeaker::readPort(std::uint16_t) {
  const Ticks now = machine_.now();
  std::uint8_t value = control_ & 0x0F;
  // The refresh bit flips every 15 us of machine time.
  if ((now / microseconds(15)) & 1) value |= kRefreshToggle;
  if (timerOutput(now)) value |= kTimerOutput;
  return value;
}

void PcSpeaker::writePort(std::uint16_t, std::uint8_t value) {
  const Ticks now = machine_.now();
  produceUntil(now);
  const std::uint8_t old = control_;
  control_ = value & 0x0F;
  if ((old ^ control_) & (kTimerGate | kSpeakerData)) timeline_.noteActivity(now);
  setCone(now, (control_ & kSpeakerData) && timerOutput(now));
  // The timer's gate is told only when bit 0 actually changes.
  if (timer_ && ((old ^ control_) & kTimerGate)) timer_->setGate((control_ & kTimerGate) != 0);
}

}  // namespace pc
