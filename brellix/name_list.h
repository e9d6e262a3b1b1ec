// The command line expanded into a list of names: the program path first, then every word
// in order, each word with a '*' replaced by the directory entries it matches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Machine;
}

namespace brellix {

inline constexpr std::size_t kMaxNameLength = 79;
inline constexpr std::uint16_t kSearchEveryEntry = 0x3F;  // sub-directories and the volume label included

// Slot 0 is `words[0]`; the list grows as far as the expansion goes.
std::vector<std::string> expandNameList(pc::Machine& machine, const std::vector<std::string>& words);

// Directory (with its closing '\' or ':'), name and extension (with its dot) of a file name.
struct NameParts {
  std::string directory;
  std::string name;
  std::string extension;
};
NameParts splitName(std::string_view fileName);

// The directory part with a '\' appended when it is not empty and does not end with one.
std::string directoryWithSeparator(std::string_view directory);

// The raw-file output for a module: its directory, its name and ".RAW".
std::string rawOutputName(std::string_view fileName);

}  // namespace brellix
