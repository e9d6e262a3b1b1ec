// Inputs the loader fuzzer found that once broke a reader, one line each with what went wrong.
// Each must load to a state its reader may give, with a model whose every sample length has
// bytes behind it, and play for a while.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "brellix/model/module_dump.h"
#include "loaded_module.h"
#include "song_player.h"

namespace brellix::testing {
namespace {

using namespace brellix;

struct Regression {
  const char* file;
  const char* whatWentWrong;
};

const Regression kRegressions[] = {
    {"669_cut_in_patterns_huge_samples.669",
     "a 669 file cut inside its patterns kept sample headers of 4 GB lengths without data (a dump took minutes)"},
};

void PrintTo(const Regression& r, std::ostream* os) { *os << r.file; }

class FuzzRegression : public ::testing::TestWithParam<Regression> {};

TEST_P(FuzzRegression, LoadsToAConsistentModel) {
  std::ifstream in(std::string(FUZZ_REGRESSIONS_DIR) + "/" + GetParam().file, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().file;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadedModule loaded;
  loaded.settings.halveLongSamples = true;
  Module& m = loaded.load(bytes, "FUZZ", ".MOD");
  SCOPED_TRACE(GetParam().whatWentWrong);
  EXPECT_NE(m.loadState, LoadState::none);
  EXPECT_LE(m.channelCount, 16);
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const SampleHeader* header = m.findSample(static_cast<std::uint16_t>(n))->header();
    if (header) {
      EXPECT_NE(header->data, nullptr) << "sample " << n << " length " << header->length;
    }
  }
  EXPECT_FALSE(dumpModule(m, TrackDetail::cells).empty());
  playSong(m, 3000);
}

INSTANTIATE_TEST_SUITE_P(All, FuzzRegression, ::testing::ValuesIn(kRegressions));

}  // namespace
}  // namespace brellix::testing
