// Command-line words that name host paths become DOS paths before a program sees them, so
// that /tmp/x.mod is a file on drive C: and not an option.
#pragma once

#include <string>
#include <vector>

namespace host {

// A word that is plainly a host path becomes a DOS path: an absolute one (with a slash after
// its first character, or naming an existing file or folder) becomes "C:\...", a relative one
// with a slash gets backslashes. Every other word (options such as -d2 or /C, plain names such
// as TUNE.MOD) stays as it is.
std::string dosArgument(const std::string& word);

// The same for every blank-separated word of a command line (double quotes group words).
std::string dosCommandLine(const std::string& line);

// The DOS form of a host directory, e.g. "C:\WORK\BUILD\BIN" ("C:\" when outside the root).
std::string dosDirectoryOf(const std::string& hostDirectory);

}  // namespace host
