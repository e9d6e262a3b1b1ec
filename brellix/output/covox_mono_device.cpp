// Device 3, Covox Mono: the mono byte of each frame to the DAC.
#include <string>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"
#include "pc/machine.h"

namespace brellix {

namespace {

class CovoxMonoDevice : public CovoxDevice {
 public:
  explicit CovoxMonoDevice(OutputServices& services) : CovoxDevice(services, std::string(kCovox) + " Mono") {}

 protected:
  void outputStep() override {
    if (const MixFrame* frame = fetch().takeFrame()) machine().out8(kCovoxMonoPort, monoByte(*frame));
  }
};

}  // namespace

std::unique_ptr<OutputDevice> makeCovoxMonoDevice(OutputServices& services) {
  return std::make_unique<CovoxMonoDevice>(services);
}

}  // namespace brellix
