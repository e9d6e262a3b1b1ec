// Command-line expansion and file-name splitting.
#include "brellix/name_list.h"

#include "pc/dos_calls.h"

namespace brellix {

namespace {

// Keeps at most `length` characters; shorter text is returned unchanged.
std::string cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

// A colon counts too, so "A:SONG" splits after the drive.
bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The current directory as a full path, ending with '\'.
std::string currentDirectory(pc::Machine& machine) {
  std::string path = pc::dos::fullPath(machine, ".");
  return directoryWithSeparator(path);
}

void expandWildcard(pc::Machine& machine, const std::string& word, std::vector<std::string>& names) {
  NameParts parts = splitName(word);
  // Empty when the pattern has no path, in which case matches are prefixed with the current
  // directory.
  std::string directory = directoryWithSeparator(parts.directory);
  pc::dos::FindResult found;
  // Each find call fills `found`, so the transfer area is set before the first search.
  pc::dos::setTransferArea(machine, &found);
  for (pc::dos::Result r = pc::dos::findFirst(machine, word, kSearchEveryEntry); r.ok(); r = pc::dos::findNext(machine)) {
    // The current directory is looked up once, and only if something matched.
    if (directory.empty()) directory = currentDirectory(machine);
    // The long name is preferred when one is present.
    std::string entry = found.longName.empty() ? std::string(found.data.name) : found.longName;
    names.push_back(cut(directory + entry, kMaxNameLength));
  }
}

}  // namespace

// "C:\MODS\SONG.MOD" splits into "C:\MODS\", "SONG" and ".MOD". A dot before the last separator is
// ignored, so "A.B\FILE" has no extension.
NameParts splitName(std::string_view fileName) {
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < fileName.size(); ++i)
    if (isSeparator(fileName[i])) nameStart = i + 1;
  std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) dot = fileName.size();
  return NameParts{std::string(fileName.substr(0, nameStart)), std::string(fileName.substr(nameStart, dot - nameStart)),
                   std::string(fileName.substr(dot))};
}

std::string directoryWithSeparator(std::string_view directory) {
  std::string result(directory);
  // "A:" becomes "A:\", and "C:\MODS\" is left as it is.
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

std::string rawOutputName(std::string_view fileName) {
  NameParts parts = splitName(fileName);
  // The extension is replaced: "C:\MODS\SONG.MOD" gives "C:\MODS\SONG.RAW", and "SONG" gives
  // "SONG.RAW".
  return directoryWithSeparator(parts.directory) + parts.name + ".RAW";
}

std::vector<std::string> expandNameList(pc::Machine& machine, const std::vector<std::string>& words) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Word 0 is never expanded. Only '*' triggers a search, and a pattern that matches nothing
    // adds no name.
    if (i > 0 && words[i].find('*') != std::string::npos) {
      expandWildcard(machine, words[i], names);
    } else {
      names.push_back(cut(words[i], kMaxNameLength));
    }
  }
  return names;
}

}  // namespace brellix
