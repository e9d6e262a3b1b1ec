// The mixer chip's state file: kept registers carried from one machine to the next, files that
// are not state files ignored (one line on stderr) and never written over, and where the file
// is by default.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/mixer_state.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/settings.h"
#include "pc/standard_pc.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using pc::SoundBlasterMixer;

// Each test process gets its own folder, named by its process id, under the system's temp
// directory.
class MixerStateTest : public ::testing::Test {
 protected:
  MixerStateTest() : folder_(fs::temp_directory_path() / ("mixer_state_" + std::to_string(::getpid()))) { fs::create_directories(folder_); }
  ~MixerStateTest() override {
    std::error_code ec;
    // The error_code overload of remove_all keeps a failed cleanup from throwing out of the
    // destructor.
    fs::remove_all(folder_, ec);
  }
  // Each call builds a fresh standard machine, standing for one run of the program.
  static std::unique_ptr<pc::Machine> machine() {
    pc::Settings settings;
    settings.clock = pc::ClockMode::fast;
    auto m = std::make_unique<pc::Machine>(settings);
    pc::installStandardPc(*m);
    return m;
  }
  // Port 0x224 selects the mixer register and 0x225 writes it, so the index must go first.
  static void write(pc::Machine& m, std::uint8_t index, std::uint8_t value) {
    m.out8(0x224, index);
    m.out8(0x225, value);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
};

TEST_F(MixerStateTest, LevelsSetInOneRunAreThereInTheNext) {
  // The parent folders do not exist yet; a save that writes must create them.
  const fs::path path = folder_ / "deeper" / "pcsim" / "mixer";
  {
    auto m = machine();
    MixerState state(*m->find<SoundBlasterMixer>(), path.string());
    EXPECT_TRUE(state.save());
    // A save with no register changed succeeds without creating the file.
    EXPECT_FALSE(fs::exists(path));  // nothing changed: nothing written
    write(*m, 0x22, 0x35);
    write(*m, 0x0E, 0x22);
    write(*m, 0x0C, 0x27);
    EXPECT_TRUE(state.save());
  }
  // The file holds the signature line, then one "index value" line in lowercase hex for each kept
  // register, sorted by index and including the ones left at their power-on levels.
  EXPECT_EQ(read(path), std::string(MixerState::kSignature) + "\n04 ff\n06 00\n0a 01\n0c 27\n0e 22\n22 35\n26 ff\n28 11\n2e 11\n");
  auto next = machine();
  auto& mixer = *next->find<SoundBlasterMixer>();
  // Constructing the state loads the file into the new machine's mixer.
  MixerState state(mixer, path.string());
  EXPECT_EQ(mixer.reg(0x22), 0x35);
  // Register 0x0E was written as 0x22 in the first run, and the loaded chip reports stereo.
  EXPECT_TRUE(mixer.stereo());
  EXPECT_EQ(mixer.reg(0x0C), 0x27);
  // A reset of the chip still brings it to its power-on levels.
  write(*next, 0x00, 0x00);
  EXPECT_EQ(mixer.reg(0x22), 0xFF);
}

TEST_F(MixerStateTest, FilesThatAreNoStateFilesAreIgnoredAndLeftAsTheyAre) {
  const std::string good = std::string(MixerState::kSignature) + "\n04 ff\n06 00\n0a 01\n0c 00\n0e 00\n22 33\n26 ff\n28 11\n2e 11\n";
  struct Case {
    std::string content;
    const char* problem;
  } cases[] = {
      {"# my shell settings\nexport PATH=/bin\n", "it does not start with"},
      {"", "it does not start with"},
      {std::string(MixerState::kSignature) + "\n", "a register is missing"},
      {good.substr(0, good.size() - 4), "line 10 is not a register of the chip"},  // cut in the middle of a line
      {good + "23 ff\n", "line 11 is not a register of the chip"},                    // not a kept register
      {good + "22 11\n", "line 11 is not a register of the chip"},                    // twice
      {std::string(MixerState::kSignature) + "\n04 FF \n", "line 2 is not a register of the chip"},
      {good + std::string(2000, '#'), "it is too large"},
  };
  // Each bad file must be ignored when loading (0x22 keeps its power-on 0xFF), and the save after
  // a change must leave it byte for byte as written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    const fs::path path = folder_ / "mixer";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    auto m = machine();
    ::testing::internal::CaptureStderr();
    {
      MixerState state(*m->find<SoundBlasterMixer>(), path.string());
      EXPECT_EQ(m->find<SoundBlasterMixer>()->reg(0x22), 0xFF);
      write(*m, 0x22, 0x11);
      state.save();
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.problem), std::string::npos) << err;
    // Loading and saving together give exactly one line on stderr.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(read(path), c.content);
  }
  // A folder where the file should be.
  fs::create_directories(folder_ / "folder");
  auto m = machine();
  ::testing::internal::CaptureStderr();
  // A directory at the state path is reported as not a file.
  MixerState state(*m->find<SoundBlasterMixer>(), (folder_ / "folder").string());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("it is not a file"), std::string::npos);
}

// By default the file is under HOME/.local/state/pcsim; XDG_STATE_HOME counts only when absolute;
// PCSIM_MIXER_STATE overrides both, "None" turns saving off, and without HOME there is no path.
TEST(MixerStateSetting, StateDirectoryOfTheUserOrTheSetting) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string path;
  } cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/state/pcsim/mixer"},
      {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/var/state"}}, "/var/state/pcsim/mixer"},
      {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "relative"}}, "/home/ann/.local/state/pcsim/mixer"},
      {{{"HOME", "/home/ann"}, {"PCSIM_MIXER_STATE", "/tmp/m"}}, "/tmp/m"},
      {{{"HOME", "/home/ann"}, {"PCSIM_MIXER_STATE", "None"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::Settings::fromEnvironment(c.environment).mixerState, c.path);
  // Settings built in code, not from the environment, have no state file.
  EXPECT_EQ(pc::Settings{}.mixerState, "");  // machines set up in code keep nothing
}

}  // namespace
}  // namespace host
