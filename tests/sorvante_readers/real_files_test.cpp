// Real files load into the golden dumps checked in beside this test (rewrite them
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

// Each real file with the format code recognition must give it.
struct RealFile {
  // A file name under the "real" subdirectory of TRACKER_MODULES_DIR.
  const char* name;
  std::uint8_t formatCode;
};
constexpr RealFile kRealFiles[] = {
    {"Gidion_Graveland.mod", format::kModFlt8}, {"acidfunk.wow", format::kModWow}, {"ode2ptk.mod", format::kMod31},
    {"pennylane.mod", format::kMod15},       {"sundance.mod", format::kMod31},  {"zob-the-zob.mod", format::kMod31},
    {"inside_out.s3m", format::kS3m},         {"stereo.s3m", format::kS3m},      {"jimmy.stm", format::kStm},
    {"st22_tempo.stm", format::kStm},         {"sonic_boom.669", format::k669},  {"fall1.mtm", format::kMtm},
    {"porta.ult", format::kUlt},              {"ult_effectF.ult", format::kUlt}, {"far_effects.far", format::kFar},
    {"far_effect1.far", format::kFar},        {"OKT.Yes-PartII", format::kOkt},  {"transition.med", format::kMmd0},
    {"memories of anna.mmd1", format::kMmd1}, {"med_retrig_500.mmd1", format::kMmd1}, {"time after time.liq", format::kNo},
    {"Avoid.amf", format::kAmf},              {"Test6.amf", format::kAmf},       {"reborning.amf", format::kAmf},
    {"Beat_it_up.amf", format::kAmf},         {"format_dsmi_vol.amf", format::kAmf},
};

// For each listed file the load must return 0 and give a module whose format code matches the
// table, and that module is dumped with events reduced to hashes and compared against the file's
// name plus ".txt". The ASSERT_NE returns from the whole test, so the first file that yields no
// module leaves the rest of the list unchecked.
TEST_F(RealFiles, MatchTheirGoldenDumps) {
  for (const RealFile& file : kRealFiles) {
    const fs::path path = fs::path(TRACKER_MODULES_DIR) / "real" / file.name;
    // loadFile gets the DOS form of the host path, not the host path itself.
    loadFile(pc::dos::dosPathOfHostFile(path.string()));
    EXPECT_EQ(outcome.result, 0) << path;
    ASSERT_NE(outcome.module, nullptr) << path;
    EXPECT_EQ(outcome.module->formatCode, file.formatCode) << path;
    testing_support::expectMatchesGolden(dumpRecord(outcome.module, outcome.result, EventDetail::hash),
                                         std::string(GOLDEN_DIR) + "/" + file.name + ".txt");
  }
}

// Each file is loaded twice, whole and then with the skip flag. The skipped load must still return
// 0 and must never make the module larger. More than 10 of the 26 listed files must come out
// strictly smaller.
TEST_F(RealFiles, SkipFlagSharesAndShrinks) {
  int shrunk = 0;
  for (const RealFile& file : kRealFiles) {
    const std::string path = pc::dos::dosPathOfHostFile((fs::path(TRACKER_MODULES_DIR) / "real" / file.name).string());
    loadFile(path);
    ASSERT_NE(outcome.module, nullptr) << file.name;
    // Kept before the second load, which replaces outcome.
    const std::uint32_t whole = outcome.module->size;
    loadFile(path, true);
    ASSERT_NE(outcome.module, nullptr) << file.name;
    EXPECT_EQ(outcome.result, 0) << file.name;
    EXPECT_LE(outcome.module->size, whole) << file.name;
    // The comparison adds 1 only when the skipped module is strictly smaller.
    shrunk += outcome.module->size < whole;
  }
  EXPECT_GT(shrunk, 10);
}

// Inputs the LoadModule fuzzer found that once broke a reader, one line each with what went wrong.
struct Regression {
  // Relative to FUZZ_REGRESSIONS_DIR.
  const char* file;
  // Printed with every failed expectation for that file.
  const char* whatWentWrong;
};
constexpr Regression kRegressions[] = {
    {"s3m_16bit_sample_past_the_end.s3m", "a 16-bit S3M sample whose data lies past the file's end gave no bytes, copied from null"},
};

// Each file is loaded with and without the skip flag. A module that comes back is dumped with full
// events, so all of it is read. When no module comes back, the kit's heap must be empty again.
TEST_F(RealFiles, FuzzRegressionsLoadWithAResultTheReadersMayGive) {
  for (const Regression& r : kRegressions) {
    for (bool skip : {false, true}) {
      loadFile(pc::dos::dosPathOfHostFile((fs::path(FUZZ_REGRESSIONS_DIR) / r.file).string()), skip);
      // Together with the next check, this holds the result inside the inclusive range
      // load::kUnsupported to load::kSamplesCut.
      EXPECT_GE(outcome.result, load::kUnsupported) << r.whatWentWrong;
      EXPECT_LE(outcome.result, load::kSamplesCut) << r.whatWentWrong;
      if (outcome.module) dumpRecord(outcome.module, outcome.result, EventDetail::events);
      else EXPECT_EQ(heapUsed(), 0u) << r.whatWentWrong;
    }
  }
}

// Every entry in the "bad" directory is loaded both ways, and each load is held to the same result
// range and heap rule as the files above.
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
  // An empty directory would otherwise let the test pass without checking anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace sorvante::testing
