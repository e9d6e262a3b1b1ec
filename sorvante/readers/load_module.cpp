// The loading steps: header block, file, recognition and presets, the reader, the file size.
#include "sorvante/readers/load_module.h"

#include <vector>

#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/module_file.h"
#include "sorvante/readers/module_release.h"
#include "sorvante/readers/reader_context.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/recognition.h"

namespace sorvante {

namespace {
// A file shorter than this ends the load with kFileFailed before recognition runs.
constexpr std::size_t kSignatureBytes = 4;
}

LoadOutcome LoadModule(pc::Machine& machine, soundkit::SoundKit& kit, const std::string& fileName, bool skipUnused) {
  // The record is zeroed so that any pointer a reader has not yet set is null when releaseModule
  // walks it.
  auto* module = static_cast<soundkit::ModuleRecord*>(kit.KitAllocZero(1, sizeof(soundkit::ModuleRecord)));
  if (!module) return {nullptr, load::kOutOfMemory};
  ModuleFile file(machine, fileName);
  if (!file.isOpen()) {
    // No reader has filled the record yet, so freeing the block alone gives everything back.
    kit.KitFree(module);
    return {nullptr, load::kFileFailed};
  }

  std::vector<std::uint8_t> head(kRecognitionBytes);
  // The buffer shrinks to what was actually read, so recognition sees only real bytes.
  head.resize(file.readSome(head));
  std::int16_t result = load::kUnsupported;
  if (head.size() < kSignatureBytes) {
    result = load::kFileFailed;
  } else {
    const std::uint8_t code = recogniseFormat(head, fileName, file.length());
    presetHeader(*module, code, head, fileName);
    // The reader starts at offset 0 because reading the head moved the position; a missing reader
    // or a failed seek leaves kUnsupported.
    if (ReaderEntry reader = readerFor(code); reader && file.seek(0)) {
      ReaderContext context{kit, file, *module, skipUnused};
      result = reader(context);
    }
  }

  // kSamplesCut still counts as loaded and keeps the module.
  if (result != load::kLoaded && result != load::kSamplesCut) {
    releaseModule(kit, module);
    return {nullptr, result};
  }
  // fileSize is set only for a module that is returned.
  module->fileSize = file.length();
  return {module, result};
}

}  // namespace sorvante
