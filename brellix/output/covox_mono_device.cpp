// Device 3, Covox Mono.
#include <string>

#include "brellix/output/covox_device.h"
#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeCovoxMonoDevice(OutputServices& services) {
  return std::make_unique<CovoxDevice>(services, std::string(kCovox) + " Mono");
}

}  // namespace brellix
