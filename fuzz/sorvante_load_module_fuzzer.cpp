// libFuzzer harness for SORVANTE's LoadModule: any bytes, written as a module file into a host
// folder that DOS serves, loaded through every reader recognition picks, then the record dumped
// (every track event and sample byte read) and released, so that a bad reader shows up at once
// under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "sorvante/readers/load_module.h"
#include "sorvante/readers/module_release.h"
#include "sorvante/readers/record_dump.h"
#include "soundkit/sound_kit.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvante_fuzz_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's length picks the extension (".WOW" is recognised by name) and the -s flag.
  const std::string name = (size & 8) ? "FUZZ.WOW" : "FUZZ.MOD";
  std::ofstream(folder() / name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  pc::Machine machine;
  pc::installDos(machine, pc::DosOptions{"/", folder().string()});
  soundkit::SoundKit kit(machine);
  sorvante::LoadOutcome outcome = sorvante::LoadModule(machine, kit, name, (size & 1) != 0);
  if (outcome.module) {
    (void)sorvante::dumpRecord(outcome.module, outcome.result, sorvante::EventDetail::events);
    sorvante::releaseModule(kit, outcome.module);
  }
  return 0;
}
