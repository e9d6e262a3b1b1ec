// libFuzzer harness: any bytes, loaded as a module file through the memory stream, then the
// whole model walked (every cell, every sample byte) so that a bad reader shows up at once
// under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "brellix/model/module.h"
#include "brellix/model/module_dump.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "memory/pools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's length picks the settings and the extension, so the bytes stay the file.
  brellix::PlayerSettings settings;
  settings.monoMode = (size & 1) != 0;
  settings.spatialMode = (size & 2) != 0;
  settings.halveLongSamples = (size & 4) == 0;
  memory::Pools pools(8u << 20);
  brellix::Module module(pools, settings);
  module.setFileName("FUZZ", (size & 8) ? ".WOW" : ".MOD");
  brellix::MemoryStream stream(std::span<const std::uint8_t>(data, size));
  brellix::loadModuleFromStream(module, stream);
  (void)brellix::dumpModule(module, brellix::TrackDetail::hash);
  return 0;
}
