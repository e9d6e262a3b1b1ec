// Device 4, Covox Stereo.
#include <string>

#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeCovoxStereoDevice(OutputServices& services) {
  return std::make_unique<CovoxDevice>(services, std::string(kCovox) + " Stereo");
}

}  // namespace brellix
