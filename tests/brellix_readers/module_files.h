// Module files from the shared folder: whole files read into memory, the real set by name and
// the hostile set in order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brellix::testing {

inline std::vector<std::uint8_t> readModuleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string realFile(const std::string& name) { return std::string(TRACKER_MODULES_DIR) + "/real/" + name; }

inline std::vector<std::string> badFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TRACKER_MODULES_DIR) + "/bad"))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace brellix::testing
