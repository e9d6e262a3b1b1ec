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
  std::error_code ec;
  fs::path path(word);
  bool exists = fs::exists(path, ec);
  // "/C" could be an option; "/tmp/new.far" is a path because /tmp is a directory.
  fs::path parent = path.lexically_normal().parent_path();
  bool inExistingDirectory = parent != path.root_path() && fs::is_directory(parent, ec);
  if (!exists && !inExistingDirectory) return word;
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
