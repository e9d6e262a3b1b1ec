// LoadModule: a module file into a ModuleRecord out of the kit's memory. Recognition picks the
// format and presets the header; the format's reader does the rest. After a failed load every
// block is given back and no module is returned; after a load whose sample data ended early
// (result 1) the module stays.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "soundkit/module_record.h"
#include "soundkit/sound_kit.h"

namespace sorvante {

struct LoadOutcome {
  soundkit::ModuleRecord* module = nullptr;
  std::int16_t result = 0;  // load:: codes
};

LoadOutcome LoadModule(pc::Machine& machine, soundkit::SoundKit& kit, const std::string& fileName, bool skipUnused);

}  // namespace sorvante
