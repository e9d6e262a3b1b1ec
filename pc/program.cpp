// Program lookup by DOS name.
#include "pc/program.h"

#include <cctype>

namespace pc {

std::unique_ptr<Program> ProgramRegistry::create(const std::string& name) const {
  std::string key;
  for (char c : name) key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  auto slash = key.find_last_of("\\/:");
  if (slash != std::string::npos) key = key.substr(slash + 1);
  if (key.size() > 4 && (key.ends_with(".EXE") || key.ends_with(".COM"))) key.resize(key.size() - 4);
  auto it = factories_.find(key);
  return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ProgramRegistry::names() const {
  std::vector<std::string> result;
  for (const auto& [name, factory] : factories_) result.push_back(name);
  return result;
}

}  // namespace pc
