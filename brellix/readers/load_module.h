// Loading one module file into a Module: the first 2048 bytes are read once and offered,
// with the open stream, to the reader table in order until a reader claims the file.
#pragma once

#include <span>
#include <string_view>

#include "brellix/readers/reader_table.h"

namespace pc {
class Machine;
}

namespace brellix {

class Module;
class ModuleStream;

// Loads the DOS file `fileName` (at most 79 characters are used) into `module`; the result is
// in module.loadState, formatId and errorInfo. firstOrder and maxOrders survive the reset.
void loadModule(pc::Machine& machine, std::string_view fileName, Module& module);

// The part after the file is open: reads the header and runs the reader table over `stream`,
// then closes it. The module must be reset, with its file name set (the MOD reader looks at
// the extension); the memory-buffer form of loadModule for tests and fuzzing.
void loadModuleFromStream(Module& module, ModuleStream& stream, std::span<const ReaderRow> table = readerTable());

// Splits a full DOS path into directory (with its trailing backslash), name and extension
// (with its dot).
struct PathParts {
  std::string_view directory;
  std::string_view name;
  std::string_view extension;
};
PathParts splitPath(std::string_view path);

}  // namespace brellix
