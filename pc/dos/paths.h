// DOS path names on this machine: drive C: is the host's root directory. Parsing, the
// canonical upper-case full form, case-insensitive resolution against the host file system,
// and wild-card matching of names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// A path below the root of drive C:, one entry per component, in the case it was typed.
using PathComponents = std::vector<std::string>;

struct ParsedPath {
  PathComponents components;
  std::uint16_t error = 0;  // DOS error (3 path not found, 15 invalid drive) when parsing failed
};

// Applies `path` (absolute or relative, `\` or `/`, optional "C:") to `current`: "." and ".."
// are folded, empty components dropped.
ParsedPath parsePath(std::string_view path, const PathComponents& current);

// "C:\DIR\FILE.EXT": the form full-path expansion returns.
std::string fullDosPath(const PathComponents& components);
// "DIR\SUB" without drive or leading backslash, upper case: what function 47h returns.
std::string currentDirectoryText(const PathComponents& components);

std::string upperCase(std::string_view text);
bool sameName(std::string_view a, std::string_view b);  // case-insensitive

// Resolution against the host tree under `hostRoot` ("/" normally).
struct HostPath {
  std::string path;     // host path; the last component may not exist yet
  bool exists = false;  // the last component exists
  std::uint16_t error = 0;
};

// Every directory on the way must exist (found in any letter case); the last component is
// looked up the same way and otherwise kept as typed (for creating it).
HostPath resolveOnHost(const std::string& hostRoot, const PathComponents& components);

// Splits a host path below `hostRoot` into components (real case); nullopt when outside.
std::optional<PathComponents> componentsOfHostPath(const std::string& hostRoot, const std::string& hostPath);
// "C:\..." for a host file (made absolute first) below `hostRoot`, in the host's letter case;
// empty when it lies outside.
std::string dosPathOfHostFile(const std::string& hostPath, const std::string& hostRoot = "/");

// DOS wild-card match, case-insensitive: `*` matches any run of characters, `?` any one
// character; "*.*" matches every name, and a pattern ending in ".*" also matches the name
// without an extension ("README.*" finds "README").
bool matchesWildcard(std::string_view pattern, std::string_view name);
bool hasWildcard(std::string_view text);

}  // namespace pc::dos
