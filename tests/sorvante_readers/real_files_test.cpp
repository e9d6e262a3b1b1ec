// Real MOD-family files load into the golden dumps checked in beside this test (rewrite them
// with BRELLIX_UPDATE_GOLDEN=1 after an intended change), and every hostile file is survived:
// a load result, and a failed load gives every block back.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/golden_file.h"
#include "kit_loader.h"
#include "pc/dos/paths.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/record_dump.h"

namespace sorvante::testing {
namespace {

namespace fs = std::filesystem;

class RealFiles : public KitLoaderTest {};

TEST_F(RealFiles, MatchTheirGoldenDumps) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "real")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".mod" && extension != ".wow") continue;
    ++files;
    loadFile(pc::dos::dosPathOfHostFile(entry.path().string()));
    EXPECT_EQ(outcome.result, 0) << entry.path();
    ASSERT_NE(outcome.module, nullptr) << entry.path();
    EXPECT_TRUE(format::isModFamily(outcome.module->formatCode)) << entry.path();
    testing_support::expectMatchesGolden(dumpRecord(outcome.module, outcome.result, EventDetail::hash),
                                         std::string(GOLDEN_DIR) + "/" + entry.path().filename().string() + ".txt");
  }
  EXPECT_GE(files, 6);
}

TEST_F(RealFiles, EveryBadFileIsSurvived) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "bad")) {
    ++files;
    for (bool skip : {false, true}) {
      loadFile(pc::dos::dosPathOfHostFile(entry.path().string()), skip);
      EXPECT_GE(outcome.result, load::kUnsupported) << entry.path();
      EXPECT_LE(outcome.result, load::kSamplesCut) << entry.path();
      if (!outcome.module) EXPECT_EQ(heapUsed(), 0u) << entry.path();
      else dumpRecord(outcome.module, outcome.result, EventDetail::events);  // reads every block
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace sorvante::testing
