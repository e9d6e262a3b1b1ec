// A real module rendered by `BRELLIX -d8` gives a raw file as long as the song: the song's
// length is walked here from the model's rows, speeds and tempos, apart from the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "brellix/model/module.h"
#include "brellix/readers/load_module.h"
#include "machine_fixture.h"

namespace {

using namespace brellix;
using brellix::test::BrellixMachine;

constexpr std::uint8_t kPositionJump = 12, kPatternBreak = 14, kSetSpeed = 16;

// Frames (1/50 s each) the song plays before it ends: every frame adds the tempo to a
// fraction of 125; each whole 125 is a tick, and a row lasts `speed` ticks. Ticks that a frame
// brings past a row's last one count toward the next row (at most its speed - 1 of them).
struct SongLength {
  std::uint64_t frames = 0;
  // speed x 125 / tempo frames a row, summed: the nominal length, which the frames follow to
  // within a frame per change of speed or tempo.
  double nominalSeconds = 0;
  bool ends = false;
  double seconds() const { return static_cast<double>(frames) / 50.0; }
};

SongLength walkSong(const Module& module) {
  SongLength result;
  const int last = module.songLength;
  int order = 1, row = 1;
  bool pastEnd = last < 1;
  int speed = module.initialSpeed, tempo = module.initialTempo;
  int accumulator = 0;
  std::uint8_t tick = 254;
  std::set<std::tuple<int, int, int, int>> rowsSeen;  // a row met again in the same state loops forever
  for (std::uint64_t frame = 1; frame < 50ull * 3600; ++frame) {
    accumulator += tempo;
    if (accumulator / 125) {
      tick = static_cast<std::uint8_t>(tick + accumulator / 125);
      accumulator %= 125;
    }
    if (tick < speed) continue;
    const int ticksBeyond = rowsSeen.empty() ? 0 : tick - speed;
    if (pastEnd) {
      result.frames = frame - 1;
      result.ends = true;
      return result;
    }
    if (!rowsSeen.insert({order, row, speed, tempo}).second) return result;
    int playOrder = order, playRow = row;
    const Pattern* pattern = module.patternForOrder(playOrder);
    if ((pattern ? pattern->rowCount() : 0) > playRow) {
      ++row;
    } else {
      ++order;
      row = 1;
      pastEnd = order > last;
    }
    if (module.patternNumberAt(playOrder) == 0) {
      speed = module.initialSpeed;
      tempo = module.initialTempo;
      while (module.patternNumberAt(playOrder) == 0) {
        ++playOrder;
        row = 2;
        if (playOrder > last) {
          pastEnd = true;
          break;
        }
      }
      order = playOrder;
    }
    if (playRow == 1 && module.orderSpeedAt(playOrder)) speed = module.orderSpeedAt(playOrder);
    for (int c = 1; c <= module.channelCount; ++c) {
      Cell cell = module.cellAt(playOrder, playRow, c);
      if (cell.effect == kSetSpeed) {
        if (cell.parameter > 48) tempo = cell.parameter;
        else if (cell.parameter) speed = cell.parameter;
      } else if (cell.effect == kPositionJump) {
        order = cell.parameter;
        row = 1;
        pastEnd = order > last;
      } else if (cell.effect == kPatternBreak) {
        if (pastEnd || row != 1) ++order;
        row = 1;
        pastEnd = order > last;
      }
    }
    tick = static_cast<std::uint8_t>(std::min(ticksBeyond, std::max(speed - 1, 0)));
    result.nominalSeconds += static_cast<double>(speed) * 125.0 / tempo / 50.0;
  }
  return result;
}

TEST_F(BrellixMachine, RealModuleRendersForExactlyTheSongsLength) {
  const std::filesystem::path source = std::filesystem::path(TRACKER_MODULES_DIR) / "real" / "sundance.mod";
  ASSERT_TRUE(std::filesystem::exists(source)) << source;
  std::filesystem::copy_file(source, folder.path() / "SUNDANCE.MOD");

  memory::Pools pools(machine.settings().programHeapBytes);
  PlayerSettings settings;
  Module module(pools, settings);
  loadModule(machine, "SUNDANCE.MOD", module);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  const SongLength song = walkSong(module);
  ASSERT_TRUE(song.ends);
  ASSERT_GT(song.seconds(), 60.0);

  EXPECT_EQ(run({"-d8", "SUNDANCE.MOD"}), 0);
  const std::uintmax_t bytes = folder.size("SUNDANCE.RAW");
  // One block of 12052 / 50 = 241 frames for every frame of the song: 12050 of the 12052
  // bytes a second.
  EXPECT_EQ(bytes, song.frames * 241);
  EXPECT_NEAR(static_cast<double>(bytes), song.seconds() * 12052.0, song.seconds() * 12052.0 * 0.0005);
  EXPECT_NEAR(song.seconds(), song.nominalSeconds, song.nominalSeconds * 0.002);
}

}  // namespace
