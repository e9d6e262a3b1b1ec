// A master level lowered in KOSTRAND is the level of the next player run: the chip's state is
// kept in the state file between machines, and BRELLIX's WAV capture is quieter by the chip's
// attenuation. A machine that keeps no state plays at the card's full level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/virtual_pc.h"
#include "formats/writers/mod_writer.h"
#include "pcsim/programs.h"

namespace kostrand::test {
namespace {

class StateFolder {
 public:
  StateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kostrand_state_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~StateFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs one program on a fresh machine (which reads the state file at start and writes it at
// the end) and returns its exit code.
int runOnFreshMachine(const StateFolder& folder, const std::string& mixerState, const std::string& sound,
                      const std::string& keys, const std::string& program, const std::vector<std::string>& words) {
  host::PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.sound = sound;
  setup.settings.keyScript = keys;
  setup.settings.timeoutSeconds = 30;
  setup.settings.mixerState = mixerState;
  setup.dos = pc::DosOptions{"/", folder.path().string()};
  setup.programs = pcsim::registerPrograms;
  std::string error;
  auto pc = host::VirtualPc::boot(std::move(setup), error);
  EXPECT_TRUE(pc) << error;
  return pc ? pc->run(program, words) : -1;
}

// The RMS of a 16-bit WAV file's samples.
double rms(const std::filesystem::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = 12;
  while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, "data", 4) != 0) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    at += 8 + size;
  }
  at += 8;
  double sum = 0;
  std::size_t count = 0;
  for (; at + 2 <= bytes.size(); at += 2, ++count) {
    std::int16_t sample = 0;
    std::memcpy(&sample, bytes.data() + at, 2);
    sum += static_cast<double>(sample) * sample;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

TEST(KostrandMixerState, AMasterLevelLoweredInKostrandIsHeardInTheNextBrellixRun) {
  StateFolder folder;
  const std::vector<std::uint8_t> song = formats::writers::loopedToneMod(8);
  std::ofstream(folder.path() / "tone.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  const std::string state = (folder.path() / "mixer").string();
  const std::string quiet = "wav:" + (folder.path() / "quiet.wav").string();
  const std::string full = "wav:" + (folder.path() / "full.wav").string();

  // Master from 15 in both halves: Down writes 12 (read back 13), Down again 10 (read back 11).
  ASSERT_EQ(runOnFreshMachine(folder, state, "none", "0.1:Down,0.2:Down,0.3:Esc", "KOSTRAND", {}), 0);
  ASSERT_TRUE(std::filesystem::exists(state));
  ASSERT_EQ(runOnFreshMachine(folder, state, quiet, "silent2:Esc", "BRELLIX", {"-d6", "TONE.MOD"}), 0);
  // The same two runs keeping no state: the player hears nothing of KOSTRAND's change.
  ASSERT_EQ(runOnFreshMachine(folder, "", "none", "0.1:Down,0.2:Down,0.3:Esc", "KOSTRAND", {}), 0);
  ASSERT_EQ(runOnFreshMachine(folder, "", full, "silent2:Esc", "BRELLIX", {"-d6", "TONE.MOD"}), 0);

  const double fullLevel = rms(folder.path() / "full.wav");
  ASSERT_GT(fullLevel, 100.0);
  // Level 11 keeps 5 of the chip's 7 steps: two 4 dB steps down from full.
  EXPECT_NEAR(rms(folder.path() / "quiet.wav") / fullLevel, std::pow(10.0, -8.0 / 20), 0.01);
}

}  // namespace
}  // namespace kostrand::test
