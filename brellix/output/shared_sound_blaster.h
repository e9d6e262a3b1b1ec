// The card state devices 5, 6 and 7 share, made when the first of them asks.
#pragma once

#include <memory>

#include "brellix/output/output_device.h"
#include "brellix/output/sound_blaster_card.h"

namespace brellix {

inline SoundBlasterCard& sharedSoundBlaster(OutputServices& services) {
  if (!services.soundBlaster) services.soundBlaster = std::make_shared<SoundBlasterCard>(services.machine);
  return *services.soundBlaster;
}

}  // namespace brellix
