// Loads fixture bytes through the memory stream, the way loadModule does after opening a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "memory/pools.h"

namespace readers_a {

struct LoadedModule {
  explicit LoadedModule(std::uint32_t heapBytes = 16u << 20) : pools(heapBytes), module(pools, settings) {
    settings.halveLongSamples = false;  // fixtures compare sample bytes as written
  }
  memory::Pools pools;
  brellix::PlayerSettings settings;
  brellix::Module module;

  brellix::Module& load(const std::vector<std::uint8_t>& bytes, const std::string& name = "TUNE", const std::string& extension = ".MOD") {
    module.reset();
    module.setFileName(name, extension);
    brellix::MemoryStream stream(bytes);
    brellix::loadModuleFromStream(module, stream);
    return module;
  }
};

// Byte i of sample n's data (signed after loading), or std::nullopt without data.
inline std::vector<std::int8_t> sampleBytes(const brellix::Module& module, int n) {
  std::vector<std::int8_t> bytes;
  const brellix::Sample* sample = module.findSample(static_cast<std::uint16_t>(n));
  if (!sample || !sample->header()) return bytes;
  for (std::uint32_t i = 0; i < sample->header()->length; ++i) bytes.push_back(sample->header()->byteAt(i));
  return bytes;
}

}  // namespace readers_a
