// Device 1, "PC Speaker". Its output procedures are not in yet: the record only.
#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makePcSpeakerDevice(OutputServices& services) {
  return std::make_unique<OutputDevice>(services, "PC Speaker", false);
}

}  // namespace brellix
