// The mixer chip's state kept between runs is heard: a master level lowered in the state file
// makes the next BRELLIX run on the Sound Blaster Pro quieter by the chip's attenuation, and a
// run that keeps no state plays at the card's full level.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "host/mixer_state.h"
#include "tests/brellix_devices/song_run.h"

namespace brellix::testing {
namespace {

const std::filesystem::path kSong = std::filesystem::path(TRACKER_MODULES_DIR) / "real" / "pennylane.mod";

double energy(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return sum;
}

TEST(MixerState, ALoweredMasterLevelInTheStateFileIsHeardInTheNextRun) {
  ScratchFolder folder("mixer_state");
  const std::string statePath = (folder.path() / "state" / "mixer").string();
  std::filesystem::create_directories(folder.path() / "state");
  // Master at level 9 on both sides (kept as 4 of 7: three 4 dB steps down), voice and FM
  // full, stereo on, as the chip reads them back.
  const std::string state = std::string(host::MixerState::kSignature) + "\n04 ff\n06 00\n0a 01\n0c 00\n0e 02\n22 99\n26 ff\n28 11\n2e 11\n";
  std::ofstream(statePath) << state;

  SongOptions options{6};
  options.timeoutSeconds = 8;  // the song's first seconds are enough
  SongOptions lowered = options;
  lowered.mixerState = statePath;
  const SongResult quiet = playSong(kSong, lowered);
  const SongResult full = playSong(kSong, options);

  ASSERT_EQ(quiet.wav.size(), full.wav.size());
  ASSERT_GT(energy(full.wav), 0);
  const double ratio = std::sqrt(energy(quiet.wav) / energy(full.wav));
  EXPECT_NEAR(ratio, std::pow(10.0, -12.0 / 20), 0.005);  // -12 dB
  // BRELLIX's mixer check puts the level back and the stereo switch was on already: nothing
  // changed, so the file is as it was.
  std::ifstream in(statePath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), state);
}

}  // namespace
}  // namespace brellix::testing
