// Host path to DOS path translation of command-line words.
#include "host/argument_paths.h"

#include <filesystem>
#include <system_error>

#include "pc/dos/kernel.h"
#include "pc/dos/paths.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string withBackslashes(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '/') {
      if (!out.empty() && out.back() == '\\') continue;  // "a//b" is "a/b" on the host
      out.push_back('\\');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string dosArgument(const std::string& word) {
  if (word.empty() || word.front() == '-' || word.find('/') == std::string::npos) return word;
  if (word.front() != '/') return withBackslashes(word);
  // "/C" is a switch unless the host has such a file or folder; "/nonexistent/x.mod" is plainly
  // a path, whether it exists or not.
  std::error_code ec;
  const bool plainlyPath = word.find('/', 1) != std::string::npos || fs::exists(fs::path(word), ec);
  if (!plainlyPath) return word;
  return "C:" + withBackslashes(word);
}

std::string dosCommandLine(const std::string& line) {
  std::string out;
  for (const std::string& word : pc::DosKernel::splitCommandTail(line)) {
    std::string translated = dosArgument(word);
    if (!out.empty()) out += ' ';
    out += translated.find_first_of(" \t") != std::string::npos ? "\"" + translated + "\"" : translated;
  }
  return out;
}

std::string dosDirectoryOf(const std::string& hostDirectory) {
  auto components = pc::dos::componentsOfHostPath("/", hostDirectory);
  return pc::dos::fullDosPath(components.value_or(pc::dos::PathComponents{}));
}

}  // namespace host
