// Device 7, Covox+SoundBlaster: the cross-mixed left byte to the Covox, the right byte to the
// DSP's direct output, one frame per timer interrupt.
#include <string>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/direct_sound_blaster_device.h"

namespace brellix {

namespace {

class CovoxSoundBlasterDevice final : public DirectSoundBlasterDevice {
 public:
  explicit CovoxSoundBlasterDevice(OutputServices& services)
      : DirectSoundBlasterDevice(services, std::string(kCovox) + "+" + kSoundBlaster) {}

 private:
  void play(const MixFrame& frame) override {
    const StereoBytes bytes = crossMixBytes(frame);
    machine().out8(kCovoxMonoPort, bytes.left);
    card().directData(bytes.right);
  }
};

}  // namespace

std::unique_ptr<OutputDevice> makeCovoxSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<CovoxSoundBlasterDevice>(services);
}

}  // namespace brellix
