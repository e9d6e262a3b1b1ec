// The PC speaker behind port 0x61: bit 0 gates timer channel 2, bit 1 lets the channel's output
// through to the speaker. The speaker is driven fully on or fully off, so a pulse train from the
// timer becomes, once integrated over each output sample, a level set by the pulse widths.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/port_bus.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

// What the speaker needs from timer channel 2.
class SpeakerTimer {
 public:
  virtual ~SpeakerTimer() = default;
  virtual bool output(Ticks at) const = 0;
  // The first time after `after` at which the output changes, or kNever.
  virtual Ticks nextOutputChange(Ticks after) const = 0;
  virtual void setGate(bool high) = 0;
};

class PcSpeaker final : public Component, public PortDevice, public SoundProducer {
 public:
  static constexpr std::uint16_t kPort = 0x61;
  // Port 0x61 bits.
  static constexpr std::uint8_t kTimerGate = 0x01;
  static constexpr std::uint8_t kSpeakerData = 0x02;
  static constexpr std::uint8_t kRefreshToggle = 0x10;  // read only: flips every 15 us
  static constexpr std::uint8_t kTimerOutput = 0x20;    // read only: timer channel 2's output
  // The level of a speaker cone pushed fully out.
  static constexpr std::int32_t kOnLevel = kFullScaleLevel / 2;
  // The small cone and its driver pass the music a pulse-width player makes (up to half its
  // rate) but not the carrier at the rate itself: 12 kHz and up are at least 60 dB down.
  static constexpr double kConeCornerHz = 5000;

  PcSpeaker(Machine& machine, SoundTimeline& timeline);
  ~PcSpeaker() override;
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  // Connects timer channel 2 (null: its output reads as high). The timer must tell the speaker
  // before and after each change of the channel (timerChanging, timerChanged).
  void connectTimer(SpeakerTimer* timer);
  void timerChanging(Ticks now) { produceUntil(now); }
  void timerChanged(Ticks now);

  SoundSourceId source() const { return source_; }
  std::uint8_t control() const { return control_; }

  void produceUntil(Ticks when) override;

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  bool timerOutput(Ticks at) const { return timer_ ? timer_->output(at) : true; }
  void setCone(Ticks when, bool on);

  Machine& machine_;
  SoundTimeline& timeline_;
  SoundSourceId source_;
  SpeakerTimer* timer_ = nullptr;
  std::uint8_t control_ = 0;
  Ticks producedUntil_ = 0;
  // The cone's last position and how long each of its last on and off phases lasted: a change in
  // the pulse pattern is what a listener hears, a steady pulse train is a constant tone.
  bool coneOn_ = false;
  Ticks lastEdge_ = 0;
  Ticks lastOnLength_ = -1;
  Ticks lastOffLength_ = -1;
  PortClaim claim_;
};

}  // namespace pc
