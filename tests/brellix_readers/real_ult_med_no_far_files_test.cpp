// Real ULT, MED, "NO" and FAR files: their loads against checked-in dumps (golden/<file>.txt;
// run with BRELLIX_UPDATE_GOLDEN=1 to rewrite them after an intended change, then review the
// diff), and each song played from its first order to its last with sound (or, where all its
// samples are of a kind that stays silent, without).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "brellix/engine/sequencer.h"
#include "brellix/mixer/mixer.h"
#include "brellix/model/module_dump.h"
#include "tests/support/golden_file.h"
#include "brellix/timer/rate_rounding.h"
#include "loaded_module.h"
#include "module_files.h"

namespace brellix::testing {
namespace {

struct RealCase {
  std::string file;
  std::string name;  // as DOS gives it: 8 characters
  std::string extension;
  FormatId formatId;
  LoadState loadState;
  bool silent = false;  // every sample the song plays is one that stays silent
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.file; }

const std::vector<RealCase> kRealFiles = {
    {"porta.ult", "PORTA", ".ULT", FormatId::ult, LoadState::loaded},
    {"ult_effectF.ult", "ULT_EFFE", ".ULT", FormatId::ult, LoadState::loaded},
    {"transition.med", "TRANSITI", ".MED", FormatId::medMmd0, LoadState::loaded},
    // Its only sample holds several octaves (type 2), which plays as silence.
    {"memories of anna.mmd1", "MEMORIES", ".MMD", FormatId::medMmd1, LoadState::loaded, true},
    {"med_retrig_500.mmd1", "MED_RETR", ".MMD", FormatId::medMmd1, LoadState::loaded},
    {"time after time.liq", "TIME AFT", ".LIQ", FormatId::noModule, LoadState::loaded},
    {"far_effect1.far", "FAR_EFFE", ".FAR", FormatId::far, LoadState::loaded},
    // Its second sample is 16-bit: refused after the patterns and the first sample.
    {"far_effects.far", "FAR_EFFE", ".FAR", FormatId::far, LoadState::refused},
};

std::string testName(const ::testing::TestParamInfo<RealCase>& info) {
  std::string name;
  for (char ch : info.param.file) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

class RealFile : public ::testing::TestWithParam<RealCase> {
 protected:
  Module& load() {
    const RealCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = readModuleFile(realFile(c.file));
    EXPECT_FALSE(bytes.empty()) << c.file;
    fixture.load(bytes, c.name, c.extension);
    return fixture.module;
  }
  LoadedModule fixture{16u << 20};
};

TEST_P(RealFile, LoadMatchesTheCheckedInDump) {
  const RealCase& c = GetParam();
  fixture.settings.halveLongSamples = true;  // as the player loads it by default
  const Module& m = load();
  EXPECT_EQ(m.loadState, c.loadState);
  EXPECT_EQ(m.formatId, c.formatId);
  const std::string dump = dumpModule(m);
  testing_support::expectMatchesGolden(dump, std::string(GOLDEN_DIR) + "/" + c.file + ".txt");
}

// Played once without its restart: every order is reached, the song ends by itself, and the
// mixed blocks carry sound.
TEST_P(RealFile, PlaysFromTheFirstOrderToTheLastWithSound) {
  Module& m = load();
  ASSERT_GT(m.songLength, 0);
  m.restartOrder = 0;
  std::uint16_t underruns = 0;
  Mixer mixer{MixerLinks{[](std::uint16_t r) { return roundTimerRate(r); }, [] {}, &underruns,
                         [](std::uint32_t size) { return std::malloc(size); }, [](void* p, std::uint32_t) { std::free(p); }}};
  Sequencer sequencer{mixer};
  mixer.allocateBlocks();
  mixer.resetRing();
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  ASSERT_TRUE(sequencer.beginSong(m, false));
  sequencer.setPlaying(true);

  std::set<int> ordersPlayed;
  std::uint32_t loudFrames = 0;
  constexpr int kTenMinutes = 50 * 60 * 10;
  int frames = 0;
  for (; frames < kTenMinutes && sequencer.playing(); ++frames) {
    sequencer.frameStep();
    ordersPlayed.insert(sequencer.playedOrder());
    while (MixBlock* block = mixer.nextFullBlock()) {
      for (std::uint16_t f = 0; f < block->frameCount; ++f)
        for (std::int16_t word : block->frames[f].words)
          if (word != 0) {
            ++loudFrames;
            break;
          }
      block->busy = 0;
    }
  }
  EXPECT_FALSE(sequencer.playing()) << "still playing after " << frames << " frames";
  for (int order = 1; order <= m.songLength; ++order) EXPECT_TRUE(ordersPlayed.count(order)) << "order " << order;
  if (GetParam().silent) EXPECT_EQ(loudFrames, 0u);
  else EXPECT_GT(loudFrames, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealFile, ::testing::ValuesIn(kRealFiles), testName);

}  // namespace
}  // namespace brellix::testing
