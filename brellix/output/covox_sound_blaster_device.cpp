// Device 7, Covox+SoundBlaster. Its output procedures are not in yet: the record only.
#include <string>

#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeCovoxSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<OutputDevice>(services, std::string(kCovox) + "+" + kSoundBlaster, false);
}

}  // namespace brellix
