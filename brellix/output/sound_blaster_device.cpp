// Device 5, "SoundBlaster": one sample per timer interrupt through the DSP's direct 8-bit
// output command.
#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/shared_sound_blaster.h"

namespace brellix {

namespace {

class SoundBlasterDevice : public OutputDevice {
 public:
  explicit SoundBlasterDevice(OutputServices& services)
      : OutputDevice(services, kSoundBlaster, false), card_(sharedSoundBlaster(services)) {}

  bool detect() override { return card_.detect(); }
  void start(std::uint16_t rateHz) override {
    card_.init();
    timer().timerSetup(rateHz);
  }
  void setRate(std::uint16_t rateHz) override { timer().timerSetup(rateHz); }
  void stop() override { card_.speakerOff(); }
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) override {
    timer().runHandlerFrame(registers, [this] {
      const MixFrame* frame = fetch().takeFrame();
      if (!frame) return;
      card_.directCommand();
      card_.directData(monoByte(*frame));
    });
  }

 private:
  SoundBlasterCard& card_;
};

}  // namespace

std::unique_ptr<OutputDevice> makeSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<SoundBlasterDevice>(services);
}

}  // namespace brellix
