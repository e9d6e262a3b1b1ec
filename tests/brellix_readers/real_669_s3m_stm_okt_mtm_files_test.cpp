// Real 669, S3M, STM, OKT and MTM files: each loads with its format, matches its checked-in
// dump (golden/<file>.txt) and plays to its end with sound. Run with BRELLIX_UPDATE_GOLDEN=1 to
// rewrite the dumps after an intended change, then review the diff.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "brellix/model/module_dump.h"
#include "tests/support/golden_file.h"
#include "loaded_module.h"
#include "module_files.h"
#include "song_player.h"

namespace brellix::testing {
namespace {

using namespace brellix;

struct RealFile {
  std::string file;
  std::string name;
  std::string extension;
  FormatId formatId;
  int highestOrder;  // the last order the song reaches before it ends or loops
};

void PrintTo(const RealFile& c, std::ostream* os) { *os << c.file; }

class RealFiles : public ::testing::TestWithParam<RealFile> {
 protected:
  // Samples are halved as the player does by default.
  Module& load() {
    loaded.settings.halveLongSamples = true;
    bytes = readModuleFile(realFile(GetParam().file));
    return loaded.load(bytes, GetParam().name, GetParam().extension);
  }
  LoadedModule loaded;
  std::vector<std::uint8_t> bytes;
};

TEST_P(RealFiles, LoadsAndMatchesTheCheckedInDump) {
  const RealFile& c = GetParam();
  Module& m = load();
  ASSERT_FALSE(bytes.empty()) << c.file;
  EXPECT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, c.formatId);
  const std::string dump = dumpModule(m);
  testing_support::expectMatchesGolden(dump, std::string(GOLDEN_DIR) + "/" + c.file + ".txt");
}

TEST_P(RealFiles, PlaysToItsEndWithSound) {
  const Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const PlayResult played = playSong(m, 50 * 60 * 20);
  RecordProperty("frames", static_cast<int>(played.frames));  // 50 per second, up to the end or the loop
  EXPECT_TRUE(played.started);
  EXPECT_TRUE(played.ended || played.looped) << played.frames << " frames";
  EXPECT_TRUE(played.sound);
  EXPECT_EQ(played.highestOrder, GetParam().highestOrder);
}

INSTANTIATE_TEST_SUITE_P(
    All, RealFiles,
    ::testing::Values(RealFile{"sonic_boom.669", "SONIC_BO", ".669", FormatId::composer669, 27},
                      RealFile{"inside_out.s3m", "INSIDE_O", ".S3M", FormatId::s3m, 27},
                      RealFile{"jimmy.stm", "JIMMY", ".STM", FormatId::stm, 17},
                      RealFile{"st22_tempo.stm", "ST22_TEM", ".STM", FormatId::stm, 16},
                      RealFile{"OKT.Yes-PartII", "OKT", ".YES", FormatId::okt, 15},
                      RealFile{"fall1.mtm", "FALL1", ".MTM", FormatId::mtm, 12},
                      RealFile{"pattern_jump_mtm_break.mtm", "PATTERN_", ".MTM", FormatId::mtm, 4}));

TEST(RealFilesShort, StereoS3mIsShorterThanTheHeaderBuffer) {
  LoadedModule loaded;
  Module& m = loaded.load(readModuleFile(realFile("stereo.s3m")), "STEREO", ".S3M");
  EXPECT_EQ(m.loadState, LoadState::unreadable);
}

}  // namespace
}  // namespace brellix::testing
