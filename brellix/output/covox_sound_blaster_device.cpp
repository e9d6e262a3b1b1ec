// Device 7, Covox+SoundBlaster: the cross-mixed left byte to the Covox, the right byte to the
// DSP's direct output, one frame per timer interrupt.
#include <string>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/shared_sound_blaster.h"

namespace brellix {

namespace {

class CovoxSoundBlasterDevice : public OutputDevice {
 public:
  explicit CovoxSoundBlasterDevice(OutputServices& services)
      : OutputDevice(services, std::string(kCovox) + "+" + kSoundBlaster, false), card_(sharedSoundBlaster(services)) {}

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
      const StereoBytes bytes = crossMixBytes(*frame);
      machine().out8(kCovoxMonoPort, bytes.left);
      card_.directData(bytes.right);
    });
  }

 private:
  SoundBlasterCard& card_;
};

}  // namespace

std::unique_ptr<OutputDevice> makeCovoxSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<CovoxSoundBlasterDevice>(services);
}

}  // namespace brellix
