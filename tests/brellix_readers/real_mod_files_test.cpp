// Real MOD-family files against their checked-in dumps (golden/<file>.txt). Run with
// BRELLIX_UPDATE_GOLDEN=1 to rewrite the dumps after an intended change, then review the diff.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "brellix/model/module_dump.h"
#include "tests/support/golden_file.h"
#include "loaded_module.h"
#include "module_files.h"

namespace brellix::testing {
namespace {

// Describes one real file: its name as the loader is given it (the stem in upper case, at most
// eight characters), its extension, and the format it must be detected as.
struct GoldenCase {
  std::string file;
  std::string name;
  std::string extension;
  FormatId formatId;
};

// Lets gtest print a failing case by its file name instead of its raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.file; }

class GoldenDump : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenDump, MatchesTheCheckedInDump) {
  const GoldenCase& c = GetParam();
  std::vector<std::uint8_t> bytes = readModuleFile(realFile(c.file));
  // An empty image stops the test before loading, so a missing file is not reported as a format
  // failure.
  ASSERT_FALSE(bytes.empty()) << c.file;
  LoadedModule loaded;
  loaded.settings.halveLongSamples = true;  // as the player loads it by default
  Module& m = loaded.load(bytes, c.name, c.extension);
  EXPECT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, c.formatId);
  const std::string dump = dumpModule(m);

  testing_support::expectMatchesGolden(dump, std::string(GOLDEN_DIR) + "/" + c.file + ".txt");
}

// Names such as "ZOB-THE-" and "GIDION_G" are the stem cut to eight characters, with hyphens and
// underscores kept.
INSTANTIATE_TEST_SUITE_P(RealFiles, GoldenDump,
                         ::testing::Values(GoldenCase{"sundance.mod", "SUNDANCE", ".MOD", FormatId::modMK},
                                           GoldenCase{"ode2ptk.mod", "ODE2PTK", ".MOD", FormatId::modMK},
                                           GoldenCase{"zob-the-zob.mod", "ZOB-THE-", ".MOD", FormatId::modFLT4},
                                           GoldenCase{"pennylane.mod", "PENNYLAN", ".MOD", FormatId::mod15Samples},
                                           GoldenCase{"acidfunk.wow", "ACIDFUNK", ".WOW", FormatId::modWow},
                                           // "FLT8": 8 channels stored as two 4-channel halves a pattern
                                           GoldenCase{"Gidion_Graveland.mod", "GIDION_G", ".MOD", FormatId::modMultiChannel}),
                         [](const auto& info) {
                           // Test parameter names may hold only letters, digits and underscores,
                           // so every other character becomes '_': "zob-the-zob.mod" gives
                           // "zob_the_zob_mod".
                           std::string name;
                           for (char ch : info.param.file) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace brellix::testing
