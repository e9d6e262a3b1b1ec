// The player on a standard PC with DOS: the raw-file device renders a song to its end and
// keeps what was mixed when stopped early; a timer-driven device runs the timer at the output
// rate while blocks come and falls back to the tick rate when the song is over.
#include "brellix/engine/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brellix/engine/effect_numbers.h"
#include "pc/address_space.h"
#include "pc/devices/pit.h"
#include "pc/dos/kernel.h"
#include "pc/standard_pc.h"
#include "song_builder.h"

namespace {

using namespace brellix;
using test::NoteCell;
using test::SongBuilder;
using test::note;

struct PlayerOnPc : ::testing::Test {
  PlayerOnPc() {
    std::string pattern = (std::filesystem::temp_directory_path() / "player_XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    pc::installStandardPc(machine);
    pc::installDos(machine, pc::DosOptions{"/", folder.string()});
  }
  ~PlayerOnPc() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A song of `patterns` x 64 rows at speed 6 with a looped note on channel 1.
  void buildSong(int patterns) {
    SongBuilder song(module, 4);
    song.sample(1, 64).pattern(1, 64, {{1, 1, note(428, 1)}});
    std::vector<std::uint8_t> orders(static_cast<std::size_t>(patterns), 1);
    song.orders(orders);
  }
  std::uint32_t biosTicks() { return machine.memory().read32(pc::bda::kTickCount); }
  // The main program's loop: wait for the next event, poll.
  void runFor(std::uint32_t ticks) {
    const std::uint32_t end = biosTicks() + ticks;
    while (biosTicks() < end) {
      machine.idle();
      player.pollDevice();
    }
  }
  std::uintmax_t fileSize(const char* name) {
    std::error_code ec;
    auto size = std::filesystem::file_size(folder / name, ec);
    return ec ? 0 : size;
  }

  std::filesystem::path folder;
  pc::Machine machine;
  memory::Pools pools{1 << 22};
  PlayerSettings settings;
  Module module{pools, settings};
  Player player{machine, pools.main()};
};

TEST_F(PlayerOnPc, RawFileHoldsTheWholeSongPacedByTheBiosClock) {
  buildSong(1);  // 64 rows x 6 frames = 384 blocks, 7.68 s
  player.devices().rawFile().setOutputName("SONG.RAW");
  player.selectDevice(8);
  player.setRate(12000);
  player.startPlayback(module, false);
  ASSERT_TRUE(player.sequencer().playing());
  runFor(18);  // about a second: about 50 blocks written or staged
  const std::uint32_t aboutOneSecond = player.devices().rawFile().bytesProduced();
  EXPECT_NEAR(aboutOneSecond, 50.0 * 241, 3.0 * 241);
  runFor(18 * 9);
  EXPECT_FALSE(player.sequencer().playing());
  EXPECT_EQ(fileSize("SONG.RAW"), 384u * 241u);  // all of it, before stop
  player.stopPlayback();
  player.stopDevice();
  EXPECT_EQ(fileSize("SONG.RAW"), 384u * 241u);
}

TEST_F(PlayerOnPc, RawFileStoppedMidSongKeepsTheStagedBytes) {
  buildSong(4);
  player.devices().rawFile().setOutputName("SONG.RAW");
  player.selectDevice(8);
  player.startPlayback(module, false);
  runFor(20);
  ASSERT_GT(player.devices().rawFile().stagedBytes(), 0);  // mixed but not yet written
  const std::uint32_t produced = player.devices().rawFile().bytesProduced();
  EXPECT_LT(fileSize("SONG.RAW"), produced);
  player.stopPlayback();
  player.stopDevice();
  EXPECT_EQ(fileSize("SONG.RAW"), produced);
}

TEST_F(PlayerOnPc, TimerDrivenDeviceRunsAtTheOutputRateThenAtTheTickRate) {
  buildSong(1);
  pc::Pit* pit = machine.find<pc::Pit>();
  ASSERT_NE(pit, nullptr);
  player.selectDevice(3);  // Covox Mono
  player.setRate(12000);
  player.startPlayback(module, false);
  EXPECT_EQ(player.fetch().underrunFlag(), 0);  // the device has taken its first frame
  EXPECT_EQ(pit->reload(0), 99u);               // 12052 Hz
  EXPECT_TRUE(player.timer().hooked());
  const std::uint32_t start = biosTicks();
  while (player.sequencer().playing() && biosTicks() - start < 18 * 20) machine.idle();
  EXPECT_FALSE(player.sequencer().playing());
  // Played in real time: 7.68 s of song on the BIOS clock, which the chain keeps running.
  EXPECT_NEAR(static_cast<double>(biosTicks() - start), 7.68 * 18.2065, 3.0);
  const std::uint32_t end = biosTicks();
  while (biosTicks() < end + 4) machine.idle();  // the last blocks drain
  EXPECT_EQ(pit->reload(0), 7954u);  // nothing left to play: 150 interrupts a second
  EXPECT_EQ(player.fetch().underrunFlag(), 1);
  player.stopPlayback();
  player.stopDevice();
  EXPECT_FALSE(player.timer().hooked());
  EXPECT_EQ(pit->reload(0), 65536u);
}

TEST_F(PlayerOnPc, SongWithoutOrdersStartsNothing) {
  SongBuilder(module, 4).orders({});
  player.selectDevice(3);
  player.startPlayback(module, false);
  EXPECT_FALSE(player.sequencer().playing());
  EXPECT_FALSE(player.devices().running());
  EXPECT_FALSE(player.timer().hooked());
}

}  // namespace
