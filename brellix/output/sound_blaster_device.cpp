// Device 5, "SoundBlaster". Its output procedures are not in yet: the record only.
#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeSoundBlasterDevice(OutputServices& services) {
  return std::make_unique<OutputDevice>(services, kSoundBlaster, false);
}

}  // namespace brellix
