// moddump FILE: loads a host module file with the player's loader, on a virtual PC with DOS
// (drive C: is the host's root), and prints the loaded model.
// Options: -m mono mode, -s spatial mode, -n no halving of long samples, -c every cell.
// moddump --kit [-s] [-c] FILE: loads it as SORVANTE does, into the sound kit's ModuleRecord
// (-s: patterns and samples no order plays are skipped and equal ones shared; -c: every event).
#include <cstdio>
#include <filesystem>
#include <string>

#include "brellix/model/module.h"
#include "brellix/model/module_dump.h"
#include "brellix/readers/load_module.h"
#include "memory/pools.h"
#include "pc/dos/kernel.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"
#include "sorvante/readers/load_module.h"
#include "sorvante/readers/record_dump.h"
#include "soundkit/sound_kit.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: moddump [-m] [-s] [-n] [-c] FILE\n       moddump --kit [-s] [-c] FILE\n");
  return 2;
}

// Says so on standard error when `path` names no file.
bool isFile(const std::string& path) {
  if (std::filesystem::is_regular_file(path)) return true;
  std::fprintf(stderr, "moddump: cannot open %s\n", path.c_str());
  return false;
}

int dumpKitRecord(const std::string& path, bool skipUnused, sorvante::EventDetail detail) {
  pc::Machine machine;
  pc::installDos(machine);
  soundkit::SoundKit kit(machine);
  sorvante::LoadOutcome outcome = sorvante::LoadModule(machine, kit, pc::dos::dosPathOfHostFile(path), skipUnused);
  std::fputs(sorvante::dumpRecord(outcome.module, outcome.result, detail).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--kit") {
    bool skipUnused = false;
    sorvante::EventDetail detail = sorvante::EventDetail::hash;
    std::string path;
    for (int i = 2; i < argc; ++i) {
      std::string word = argv[i];
      if (word == "-s") skipUnused = true;
      else if (word == "-c") detail = sorvante::EventDetail::events;
      else if (!word.empty() && word[0] == '-') return usage();
      else path = word;
    }
    if (path.empty()) return usage();
    if (!isFile(path)) return 1;
    return dumpKitRecord(path, skipUnused, detail);
  }
  brellix::PlayerSettings settings;
  brellix::TrackDetail detail = brellix::TrackDetail::hash;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "-m") settings.monoMode = true;
    else if (word == "-s") settings.spatialMode = true;
    else if (word == "-n") settings.halveLongSamples = false;
    else if (word == "-c") detail = brellix::TrackDetail::cells;
    else if (!word.empty() && word[0] == '-') return usage();
    else path = word;
  }
  if (path.empty()) return usage();
  if (!isFile(path)) return 1;

  pc::Machine machine;
  pc::installDos(machine);
  memory::Pools pools(machine.settings().programHeapBytes);
  pools.gatherMemory(machine);
  brellix::Module module(pools, settings);
  brellix::loadModule(machine, pc::dos::dosPathOfHostFile(path), module);
  std::fputs(brellix::dumpModule(module, detail).c_str(), stdout);
  return 0;
}
