// moddump FILE: loads a host module file with the player's loader, on a virtual PC with DOS
// (drive C: is the host's root), and prints the loaded model.
// Options: -m mono mode, -s spatial mode, -n no halving of long samples, -c every cell.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "brellix/model/module.h"
#include "brellix/model/module_dump.h"
#include "brellix/readers/load_module.h"
#include "memory/pools.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: moddump [-m] [-s] [-n] [-c] FILE\n");
  return 2;
}

std::string dosPathOf(const std::string& hostPath) {
  std::string text = std::filesystem::absolute(hostPath).lexically_normal().string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return "C:" + text;
}

}  // namespace

int main(int argc, char** argv) {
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

  if (!std::filesystem::is_regular_file(path)) {
    std::fprintf(stderr, "moddump: cannot open %s\n", path.c_str());
    return 1;
  }

  pc::Machine machine;
  pc::installDos(machine);
  memory::Pools pools(machine.settings().programHeapBytes);
  pools.gatherMemory(machine);
  brellix::Module module(pools, settings);
  brellix::loadModule(machine, dosPathOf(path), module);
  std::fputs(brellix::dumpModule(module, detail).c_str(), stdout);
  return 0;
}
