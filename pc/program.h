// A DOS program as the machine runs it: native code with a command line and an exit code.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class Machine;

class Program {
 public:
  virtual ~Program() = default;
  // `args[0]` is the program's own path as DOS gives it; the rest are the command-line words.
  virtual int run(Machine& machine, const std::vector<std::string>& args) = 0;
};

// Programs the command interpreter can start by name (upper-case name without extension).
class ProgramRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Program>()>;
  void add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }
  // Case-insensitive; a trailing ".EXE" or ".COM" is ignored. Null when unknown.
  std::unique_ptr<Program> create(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace pc
