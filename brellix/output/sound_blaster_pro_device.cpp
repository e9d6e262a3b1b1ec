// Device 6, SoundBlaster Pro: moves its samples by DMA. Its output procedures are not in yet.
#include <string>

#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeSoundBlasterProDevice(OutputServices& services) {
  return std::make_unique<OutputDevice>(services, std::string(kSoundBlaster) + " Pro", true);
}

}  // namespace brellix
