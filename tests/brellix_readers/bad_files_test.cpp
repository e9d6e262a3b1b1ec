// Every hostile file in the module folder's bad/ set, loaded through the memory stream: no
// crash, no read outside a buffer (this test also runs under the sanitizers), a load result
// the loader can give, and a model that can be walked from end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "brellix/model/module_dump.h"
#include "load_helpers.h"

namespace brellix::testing {
namespace {

std::vector<std::string> badFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TRACKER_MODULES_DIR) + "/bad"))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool isMod(FormatId id) {
  return id == FormatId::modWithTrailer || id == FormatId::modMK || id == FormatId::modFLT4 || id == FormatId::mod15Samples ||
         id == FormatId::modWow || id == FormatId::modMultiChannel;
}

// Checks a loaded module; empty when all is well.
std::string problems(const Module& m, std::size_t fileSize) {
  static const std::set<LoadState> possible = {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory,
                                               LoadState::unreadable, LoadState::refused};
  if (!possible.count(m.loadState)) return "load state " + std::to_string(static_cast<int>(m.loadState));
  if (fileSize < 2048 && m.loadState != LoadState::unreadable) return "short file not unreadable";
  if (static_cast<int>(m.formatId) > 19) return "format id out of range";
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const SampleHeader* h = m.findSample(static_cast<std::uint16_t>(n))->header();
    if (!h) continue;
    if (h->length > 0 && !h->data && m.loadState != LoadState::outOfMemory) return "sample without data, not out of memory";
    if (h->volume > 64) return "volume above 64";
    if (isMod(m.formatId) && (h->loopLength > h->length || h->loopStart > h->length - h->loopLength)) return "MOD loop outside the sample";
  }
  return {};
}

TEST(BadFiles, EveryFileLoadsToAPermittedState) {
  const auto files = badFiles();
  ASSERT_GT(files.size(), 50u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::vector<std::uint8_t> bytes = readFile(path);
    LoadedModule loaded;
    const std::string base = std::filesystem::path(path).stem().string();
    const std::string extension = std::filesystem::path(path).extension().string();
    Module& m = loaded.load(bytes, base, extension);
    EXPECT_EQ(problems(m, bytes.size()), "");
    // Touches every cell and every sample byte the model claims to hold.
    EXPECT_FALSE(dumpModule(m, TrackDetail::cells).empty());
  }
}

}  // namespace
}  // namespace brellix::testing
