// Parsing of DOS paths and their resolution against the host file system.
#include "pc/dos/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "pc/dos_calls.h"

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Casts to unsigned char first, because std::toupper is undefined for negative char values such as
// bytes above 0x7F.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

std::string upperCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), upper);
  return result;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

ParsedPath parsePath(std::string_view path, const PathComponents& current) {
  ParsedPath result;
  // Only drive C: exists here; any other letter fails with invalid drive, and a name without a
  // colon at index 1 keeps the current drive.
  if (path.size() >= 2 && path[1] == ':') {
    if (upper(path[0]) != 'C') {
      result.error = kInvalidDrive;
      return result;
    }
    path.remove_prefix(2);
  }
  if (path.empty() && current.empty()) return result;
  // A relative path, or an empty one, builds on `current`; a leading separator starts again from
  // the root.
  if (path.empty() || !isSeparator(path.front())) result.components = current;
  std::size_t start = 0;
  // The `<=` lets the text after the last separator be handled; a trailing separator yields one
  // empty part, which is dropped. Example: current {"DOS"} with "..\GAMES\.\X" gives {"GAMES",
  // "X"}.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // ".." at the root stays at the root instead of failing.
      if (!result.components.empty()) result.components.pop_back();
    } else if (!part.empty() && part != ".") {
      result.components.emplace_back(part);
    }
    start = end + 1;
  }
  return result;
}

std::string fullDosPath(const PathComponents& components) {
  std::string result = "C:";
  if (components.empty()) return result + "\\";
  // Appended piece by piece: GCC 12 at -O3 takes `"\\" + text` for an overlapping copy.
  for (const auto& c : components) {
    result += '\\';
    result += upperCase(c);
  }
  return result;
}

std::string currentDirectoryText(const PathComponents& components) {
  std::string result;
  for (const auto& c : components) {
    if (!result.empty()) result += "\\";
    result += upperCase(c);
  }
  return result;
}

namespace {

// The entry of `directory` named `name` in any letter case; an exact match wins.
std::optional<std::string> findEntry(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  // symlink_status lets an exact name that is a dangling link still count as found; the directory
  // scan runs only when no exact name exists.
  if (fs::exists(fs::symlink_status(directory / name, ec))) return name;
  std::optional<std::string> found;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // Among several names that differ only in case, the smallest in byte order wins, so the choice
    // does not depend on directory order. A scan error ends the loop with what was found so far.
    if (sameName(entry, name) && (!found || entry < *found)) found = entry;
  }
  return found;
}

}  // namespace

HostPath resolveOnHost(const std::string& hostRoot, const PathComponents& components) {
  HostPath result;
  fs::path path(hostRoot);
  std::error_code ec;
  for (std::size_t i = 0; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    std::optional<std::string> entry = findEntry(path, components[i]);
    // A missing directory on the way fails with path not found; a missing last component returns
    // its typed name with `exists` false and no error, so callers can create it.
    if (!entry) {
      if (!last) {
        result.error = kPathNotFound;
        return result;
      }
      path /= components[i];
      result.path = path.string();
      return result;
    }
    path /= *entry;
    // Only the directories on the way must be directories; the last component may be a file or a
    // directory.
    if (!last && !fs::is_directory(path, ec)) {
      result.error = kPathNotFound;
      return result;
    }
  }
  result.path = path.string();
  result.exists = true;
  return result;
}

std::optional<PathComponents> componentsOfHostPath(const std::string& hostRoot, const std::string& hostPath) {
  fs::path root = fs::path(hostRoot).lexically_normal();
  fs::path path = fs::path(hostPath).lexically_normal();
  fs::path relative = path.lexically_relative(root);
  // An empty relative path means none can be formed from `root`; a path equal to the root gives
  // ".", which is skipped below and yields no components.
  if (relative.empty() && path != root) return std::nullopt;
  PathComponents result;
  for (const auto& part : relative) {
    std::string text = part.string();
    // A ".." left after normalising means the path climbs out of the root, e.g. root "/home" and
    // "/etc/x" give "../etc/x".
    if (text == "..") return std::nullopt;
    if (text.empty() || text == ".") continue;
    result.push_back(text);
  }
  return result;
}

std::string dosPathOfHostFile(const std::string& hostPath, const std::string& hostRoot) {
  std::error_code ec;
  fs::path absolute = fs::absolute(hostPath, ec);
  if (ec) return {};
  std::optional<PathComponents> components = componentsOfHostPath(hostRoot, absolute.string());
  if (!components) return {};
  if (components->empty()) return "C:\\";
  std::string text = "C:";
  for (const std::string& component : *components) text += "\\" + component;
  return text;
}

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

namespace {

bool globMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point: linear in practice, no recursion on hostile input.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  // On a mismatch after a `*`, that star takes one more name character and matching restarts after
  // it. Example: "A*C" against "ABBC" backtracks twice before C matches C.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (globMatch(pattern, name)) return true;
  // Retried without ".*" only for names that have no dot, so "README.*" matches "README" but
  // "README.TXT" goes through the glob above.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return globMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

}  // namespace pc::dos
