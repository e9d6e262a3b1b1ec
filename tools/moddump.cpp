// moddump FILE: loads a module file with the player's loader and prints the loaded model.
// Options: -m mono mode, -s spatial mode, -n no halving of long samples, -c every cell.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/module_dump.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "memory/pools.h"
#include "pc/settings.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: moddump [-m] [-s] [-n] [-c] FILE\n");
  return 2;
}

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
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

  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "moddump: cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  memory::Pools pools(pc::Settings{}.programHeapBytes);
  brellix::Module module(pools, settings);
  const std::string hostName = path.substr(path.find_last_of('/') + 1);
  const brellix::PathParts parts = brellix::splitPath(upperCase(hostName));
  module.setFileName(parts.name, parts.extension);
  brellix::MemoryStream stream(std::move(bytes));
  brellix::loadModuleFromStream(module, stream);
  std::fputs(brellix::dumpModule(module, detail).c_str(), stdout);
  return 0;
}
