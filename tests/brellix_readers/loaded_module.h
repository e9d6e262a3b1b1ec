// A module with its own memory pools and settings, and loading file images into it through the
// memory stream, the way loadModule does after opening a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/player_settings.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "memory/pools.h"

namespace brellix::testing {

struct LoadedModule {
  explicit LoadedModule(std::uint32_t heapBytes = 16u << 20) : pools(heapBytes), module(pools, settings) {
    settings.halveLongSamples = false;  // fixtures compare sample bytes as written
  }
  memory::Pools pools;
  PlayerSettings settings;
  Module module;

  // Loads `bytes` through the reader table as the file name + extension (DOS form).
  Module& load(const std::vector<std::uint8_t>& bytes, const std::string& name = "TUNE", const std::string& extension = ".MOD") {
    module.reset();
    module.setFileName(name, extension);
    MemoryStream stream(bytes);
    loadModuleFromStream(module, stream);
    return module;
  }
};

// Sample n's data (signed after loading); empty without data.
inline std::vector<std::int8_t> sampleBytes(const Module& module, int n) {
  std::vector<std::int8_t> bytes;
  const Sample* sample = module.findSample(static_cast<std::uint16_t>(n));
  if (!sample || !sample->header()) return bytes;
  for (std::uint32_t i = 0; i < sample->header()->length; ++i) bytes.push_back(sample->header()->byteAt(i));
  return bytes;
}

}  // namespace brellix::testing
