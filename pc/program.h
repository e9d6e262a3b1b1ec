// A DOS program as the machine runs it: native code with a command line and an exit code,
// and the registry of programs the machine can start by name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc {

class Program {
 public:
  virtual ~Program() = default;
  // `args[0]` is the program's own path as DOS gives it; the rest are the command-line words.
  virtual int run(Machine& machine, const std::vector<std::string>& args) = 0;
  // Conventional memory the program's image (code, data, stack) takes besides its PSP, in
  // paragraphs; DOS gives the program one block of this size plus the PSP when it starts.
  virtual std::uint16_t memoryParagraphs() const { return kDefaultMemoryParagraphs; }

  static constexpr std::uint16_t kDefaultMemoryParagraphs = 0x1000;  // 64 KB
};

// Programs the command interpreter can start by name (upper-case name without extension).
// Held by the machine as a component: see `programRegistry`.
class ProgramRegistry : public Component {
 public:
  using Factory = std::function<std::unique_ptr<Program>()>;
  void add(const std::string& name, Factory factory);
  // Case-insensitive; a directory and a trailing ".EXE" or ".COM" are ignored. Null when unknown.
  std::unique_ptr<Program> create(const std::string& name) const;
  bool contains(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  static std::string key(const std::string& name);
  std::map<std::string, Factory> factories_;
};

// The machine's registry, created empty on first use.
ProgramRegistry& programRegistry(Machine& machine);

}  // namespace pc
