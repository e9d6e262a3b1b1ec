// Hostile files that reach the 669, S3M, STM, OKT and MTM readers: every one loads without a
// crash, an out-of-bounds access or a hang, ends with a load state its reader may give, and
// what it loaded plays for a while without harm. Files shorter than the 2048-byte header
// buffer never reach a reader, so each file is also offered padded with zeros to 2048 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "loaded_module.h"
#include "song_player.h"

namespace readers_a {
namespace {

using namespace brellix;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The load states each reader may end with once it has claimed a file.
std::set<LoadState> allowedStates(FormatId format) {
  switch (format) {
    case FormatId::composer669:
    case FormatId::s3m:
    case FormatId::s3mEarly:
    case FormatId::stm:
      return {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory};
    case FormatId::okt:
      return {LoadState::loaded, LoadState::outOfMemory};
    case FormatId::mtm:
      return {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory, LoadState::refused};
    default:
      return {};
  }
}

bool isOurs(FormatId format) { return !allowedStates(format).empty(); }

void checkLoad(const std::vector<std::uint8_t>& bytes, const std::string& what, int& reached) {
  LoadedModule loaded;
  loaded.settings.halveLongSamples = true;
  Module& m = loaded.load(bytes, "BAD", ".MOD");
  if (bytes.size() < 2048) {
    EXPECT_EQ(m.loadState, LoadState::unreadable) << what;
    return;
  }
  if (!isOurs(m.formatId) || m.loadState == LoadState::none) return;
  ++reached;
  EXPECT_TRUE(allowedStates(m.formatId).contains(m.loadState)) << what << ": state " << int(m.loadState);
  EXPECT_LE(m.channelCount, 16) << what;
  EXPECT_LE(m.songLength, 256) << what;
  playSong(m, 3000);  // a minute of play: must not crash (the sanitizers watch)
}

TEST(BadFiles, SurviveAsTheyAreAndPaddedTo2048Bytes) {
  const std::filesystem::path folder = std::filesystem::path(TRACKER_MODULES_DIR) / "bad";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  int files = 0, reached = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::vector<std::uint8_t> bytes = readFile(entry.path());
    const std::string name = entry.path().filename().string();
    checkLoad(bytes, name, reached);
    if (bytes.size() < 2048) {
      bytes.resize(2048, 0);
      checkLoad(bytes, name + " padded", reached);
    }
    ++files;
  }
  EXPECT_GT(files, 0);
  // load_669_truncated, load_s3m*, load_okt*, load_mtm*, play_669/s3m/stm* (load_stm_patterns_bound
  // carries no STM signature)
  EXPECT_GE(reached, 10);
}

}  // namespace
}  // namespace readers_a
