// Releasing a module; blocks that several instruments or positions share go back once.
#include "sorvante/readers/module_release.h"

#include <unordered_set>

namespace sorvante {

void releaseModule(soundkit::SoundKit& kit, soundkit::ModuleRecord* module) {
  if (!module) return;
  std::unordered_set<void*> released;
  auto release = [&](void* block) {
    if (block && released.insert(block).second) kit.KitFree(block);
  };
  if (module->instruments)
    for (int i = 0; i < module->instrumentCount; ++i) release(module->instruments[i].sample);
  release(module->instruments);
  release(module->positions);
  if (module->trackTable)
    // The table has four spare entries past the track count (see ReaderContext).
    for (std::uint32_t n = 0; n < module->trackCount + 4u; ++n) release(module->trackTable[n]);
  release(module->trackTable);
  release(module);
}

}  // namespace sorvante
