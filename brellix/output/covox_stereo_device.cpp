// Device 4, Covox Stereo: the cross-mixed pair to two DACs, left then right. With the standard
// ports both are the same register, so the right byte is what stays on it.
#include <string>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"
#include "pc/machine.h"

namespace brellix {

namespace {

class CovoxStereoDevice : public CovoxDevice {
 public:
  explicit CovoxStereoDevice(OutputServices& services) : CovoxDevice(services, std::string(kCovox) + " Stereo") {}

 protected:
  void outputStep() override {
    const MixFrame* frame = fetch().takeFrame();
    if (!frame) return;
    const StereoBytes bytes = crossMixBytes(*frame);
    machine().out8(kCovoxLeftPort, bytes.left);
    machine().out8(kCovoxRightPort, bytes.right);
  }
};

}  // namespace

std::unique_ptr<OutputDevice> makeCovoxStereoDevice(OutputServices& services) {
  return std::make_unique<CovoxStereoDevice>(services);
}

}  // namespace brellix
