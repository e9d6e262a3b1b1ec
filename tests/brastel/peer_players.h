// Asks the Debian players openmpt123 and xmp how many orders they load from a module file.
#pragma once

#include <cstdio>
#include <optional>
#include <regex>
#include <string>

namespace brastel::test {

inline std::string runCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

inline bool toolInstalled(const std::string& tool) {
  return runCommand("command -v " + tool + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

inline std::optional<int> numberAfter(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return std::nullopt;
  return std::stoi(match[1].str());
}

// "Orders.....: 44" in openmpt123's information block.
inline std::optional<int> openmptOrders(const std::string& path, std::string* output = nullptr) {
  std::string text = runCommand("openmpt123 --info '" + path + "' 2>&1");
  if (output) *output = text;
  return numberAfter(text, R"(Orders\.*:\s*(\d+))");
}

// "Module length: 44 patterns" in what xmp prints when it only loads a module.
inline std::optional<int> xmpOrders(const std::string& path, std::string* output = nullptr) {
  std::string text = runCommand("xmp --load-only --norc '" + path + "' 2>&1");
  if (output) *output = text;
  return numberAfter(text, R"(Module length:\s*(\d+))");
}

}  // namespace brastel::test
