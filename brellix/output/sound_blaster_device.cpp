// Device 5, "SoundBlaster": one sample per timer interrupt through the DSP's direct 8-bit
// output command.
#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/direct_sound_blaster_device.h"

namespace brellix {

namespace {

class SoundBlasterDevice final : public DirectSoundBlasterDevice {
 public:
  explicit SoundBlasterDevice(OutputServices& services) : DirectSoundBlasterDevice(services, kSoundBlaster) {}

 private:
  void play(const MixFrame& frame) override { card().directData(monoByte(frame)); }
};

}  // namespace

std::unique_ptr<OutputDevice> makeSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<SoundBlasterDevice>(services);
}

}  // namespace brellix
