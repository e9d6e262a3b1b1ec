// The timer-driven devices that play through the DSP's direct 8-bit output (5 "SoundBlaster"
// and 7 Covox+SoundBlaster): the card is set up at start, the timer runs at the mixing rate and
// each interrupt sends one frame after the direct-output command; stop switches the speaker
// off. What goes out of a frame is the device's own.
#pragma once

#include <string_view>

#include "brellix/output/block_fetch.h"
#include "brellix/output/output_device.h"
#include "brellix/output/shared_sound_blaster.h"

namespace brellix {

class DirectSoundBlasterDevice : public OutputDevice {
 public:
  DirectSoundBlasterDevice(OutputServices& services, std::string_view name)
      : OutputDevice(services, name, false), card_(sharedSoundBlaster(services)) {}

  bool detect() override { return card_.detect(); }
  void start(std::uint16_t rateHz) override {
    card_.init();
    timer().timerSetup(rateHz);
  }
  void setRate(std::uint16_t rateHz) override { timer().timerSetup(rateHz); }
  void stop() override { card_.speakerOff(); }
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) final {
    timer().runHandlerFrame(registers, [this] {
      const MixFrame* frame = fetch().takeFrame();
      if (!frame) return;
      card_.directCommand();
      play(*frame);
    });
  }

 protected:
  SoundBlasterCard& card() { return card_; }
  // Sends the frame; the card has just been given the direct-output command.
  virtual void play(const MixFrame& frame) = 0;

 private:
  SoundBlasterCard& card_;
};

}  // namespace brellix
