// Command-line words that name host paths become DOS paths before a program sees them, so
// that /tmp/x.mod is a file on drive C: and not an option.
#pragma once

#include <string>
#include <vector>

namespace host {

// An absolute host path (one that exists, or whose directory exists) becomes "C:\..."; a
// relative path with a slash gets backslashes; every other word (options such as -d2 or /C,
// plain names such as TUNE.MOD) stays as it is. Existing components keep their real case.
std::string dosArgument(const std::string& word);

// The same for every blank-separated word of a command line (double quotes group words).
std::string dosCommandLine(const std::string& line);

// The DOS form of a host directory, e.g. "C:\WORK\BUILD\BIN" ("C:\" when outside the root).
std::string dosDirectoryOf(const std::string& hostDirectory);

}  // namespace host
