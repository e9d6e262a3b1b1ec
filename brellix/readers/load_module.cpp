// The loader: name handling, header read and the walk over the reader table.
#include "brellix/readers/load_module.h"

#include <cctype>
#include <string>

#include "brellix/model/module.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/reader_table.h"
#include "pc/dos_calls.h"

namespace brellix {

namespace {
constexpr std::size_t kMaxNameChars = 79;

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}
}  // namespace

PathParts splitPath(std::string_view path) {
  // A backslash or a drive colon ends the directory. For example, "C:\MODS\SONG.MOD" splits into
  // "C:\MODS\", "SONG" and ".MOD".
  const std::size_t slash = path.find_last_of("\\:");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot that lies before the name belongs to a directory, so "C:\A.B\SONG" has an empty
  // extension.
  const std::size_t extStart = dot == std::string_view::npos || dot < nameStart ? path.size() : dot;
  return PathParts{path.substr(0, nameStart), path.substr(nameStart, extStart - nameStart), path.substr(extStart)};
}

void loadModule(pc::Machine& machine, std::string_view fileName, Module& module) {
  const std::string name(fileName.substr(0, kMaxNameChars));
  // reset clears everything, so these two values are saved first and put back afterwards.
  const std::uint16_t firstOrder = module.firstOrder;
  const std::uint16_t maxOrders = module.maxOrders;
  module.reset();
  module.firstOrder = firstOrder;
  module.maxOrders = maxOrders;

  std::string fullName = pc::dos::fullPath(machine, name);
  // When DOS cannot expand the path, the name as given is used, in upper case.
  if (fullName.empty()) fullName = upperCase(name);
  const PathParts parts = splitPath(fullName);
  module.setFileName(parts.name, parts.extension);
  module.setDirectory(parts.directory);

  // Opened by the expanded path itself: names on this machine may be longer than the
  // 8 characters the module keeps, so rebuilding it from the kept parts could miss the file.
  DosFileStream stream(machine, fullName);
  // An open failure ends the load here, with loadState openFailed and the stream's error kept.
  if (stream.status() == StreamStatus::openError) {
    module.loadState = LoadState::openFailed;
    module.errorInfo = stream.errorInfo();
    stream.close();
    return;
  }
  loadModuleFromStream(module, stream);
}

void loadModuleFromStream(Module& module, ModuleStream& stream, std::span<const ReaderRow> table) {
  // Cleared here as well, since this entry can be called directly with a stream.
  module.loadState = LoadState::none;
  module.errorInfo = 0;
  PlayerSettings& settings = module.settings();
  // Mono mode wins, and the change stays in the shared settings for later files.
  if (settings.monoMode && settings.spatialMode) settings.spatialMode = false;

  // Every reader is offered the stream at this start position.
  const std::uint32_t start = stream.getPos();
  HeaderBuffer header{};
  stream.read(header.data(), static_cast<std::uint32_t>(header.size()));
  if (!stream.ok()) {
    module.loadState = LoadState::unreadable;
    module.errorInfo = stream.errorInfo();
    stream.close();
    return;
  }

  for (const ReaderRow& row : table) {
    // The stream is repositioned before each reader, whatever the previous one did with it.
    stream.seek(start);
    module.loadState = row.read(module, stream, header).code();
    // The first reader to return anything other than none decides the result; if none claims the
    // file, loadState stays none.
    if (module.loadState != LoadState::none) break;
  }
  // Every outcome other than loaded, unclaimed included, takes the stream's error info.
  if (module.loadState != LoadState::loaded) module.errorInfo = stream.errorInfo();
  stream.close();
}

}  // namespace brellix
