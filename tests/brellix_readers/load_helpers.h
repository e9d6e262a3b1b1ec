// Loading fixtures through the memory stream, as loadModule does after opening a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"

namespace brellix::testing {

struct LoadedModule {
  explicit LoadedModule(std::uint32_t heapBytes = 16u << 20) : pools(heapBytes), module(pools, settings) {}
  memory::Pools pools;
  PlayerSettings settings;
  Module module;

  // Loads `bytes` as if from a file named name + extension.
  Module& load(const std::vector<std::uint8_t>& bytes, const std::string& name = "TUNE", const std::string& extension = ".MOD") {
    module.reset();
    module.setFileName(name, extension);
    MemoryStream stream(bytes);
    loadModuleFromStream(module, stream);
    return module;
  }
};

}  // namespace brellix::testing
