// Gives every block of a module back to the kit (after a failed load): each distinct sample,
// the instrument and position arrays, each distinct track, the track table and the header.
#pragma once

#include "soundkit/module_record.h"
#include "soundkit/sound_kit.h"

namespace sorvante {

void releaseModule(soundkit::SoundKit& kit, soundkit::ModuleRecord* module);

}  // namespace sorvante
