// Program lookup by DOS name.
#include "pc/program.h"

#include <cctype>

namespace pc {

// Upper-casing comes first, so the path and extension checks ignore case: "c:\games\Tetris.exe"
// becomes "C:\GAMES\TETRIS.EXE", then "TETRIS.EXE", then "TETRIS". The size > 4 test keeps a bare
// ".EXE" as it is.
std::string ProgramRegistry::key(const std::string& name) {
  std::string key;
  for (char c : name) key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  auto slash = key.find_last_of("\\/:");
  if (slash != std::string::npos) key = key.substr(slash + 1);
  if (key.size() > 4 && (key.ends_with(".EXE") || key.ends_with(".COM"))) key.resize(key.size() - 4);
  return key;
}

// Names that reduce to the same key share one entry, and the later add replaces the earlier
// factory.
void ProgramRegistry::add(const std::string& name, Factory factory) { factories_[key(name)] = std::move(factory); }

std::unique_ptr<Program> ProgramRegistry::create(const std::string& name) const {
  auto it = factories_.find(key(name));
  return it == factories_.end() ? nullptr : it->second();
}

bool ProgramRegistry::contains(const std::string& name) const { return factories_.count(key(name)) != 0; }

std::vector<std::string> ProgramRegistry::names() const {
  std::vector<std::string> result;
  // Returns the keys, not the names as added: upper-case, without extension, in the map's sorted
  // order.
  for (const auto& [name, factory] : factories_) result.push_back(name);
  return result;
}

ProgramRegistry& programRegistry(Machine& machine) {
  // The first call adds the registry to the machine; later calls find that same one.
  if (auto* registry = machine.find<ProgramRegistry>()) return *registry;
  return machine.add(std::make_unique<ProgramRegistry>());
}

}  // namespace pc
