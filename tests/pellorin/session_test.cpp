// PELLORIN in a whole `pcsim` session, as a user runs it: resident, then a player; the pop-up
// over the playing song keeps the music going and changes what is heard, and leaves the
// player's raw file as it would have been without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pellorin {
namespace {

namespace fs = std::filesystem;

class Session : public ::testing::Test {
 protected:
  Session() {
    std::string pattern = (fs::temp_directory_path() / "pellorin_XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    fs::copy_file(fs::path(TRACKER_MODULES_DIR) / "real" / "sundance.mod", folder / "SONG.MOD");
  }
  ~Session() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Runs pcsim in the folder with the key script; returns its exit code.
  int pcsim(const std::string& keys, const std::string& sound = "none") {
    std::string command = "cd '" + folder.string() + "' && PCSIM_CLOCK=fast PCSIM_MIXER_STATE=none PCSIM_TIMEOUT=600 PCSIM_SOUND='" +
                          sound + "' PCSIM_KEYS='" + keys + "' '" + PCSIM_EXECUTABLE + "' </dev/null >/dev/null 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
  }
  std::vector<char> read(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder;
};

// Root mean square of 16-bit stereo frames from `from` to `to` seconds of a 44.1 kHz WAV.
double loudness(const std::vector<char>& wav, double from, double to) {
  constexpr std::size_t kHeader = 44;
  constexpr int kRate = 44100;
  std::size_t first = kHeader + static_cast<std::size_t>(from * kRate) * 4;
  std::size_t last = std::min(wav.size(), kHeader + static_cast<std::size_t>(to * kRate) * 4);
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = first; i + 1 < last; i += 2) {
    auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[i]) | (static_cast<std::uint8_t>(wav[i + 1]) << 8));
    sum += double(sample) * sample;
    ++count;
  }
  return count ? std::sqrt(sum / double(count)) : 0;
}

TEST_F(Session, PopUpOverAPlayingSongKeepsTheMusicAndLowersTheMaster) {
  // The song plays from about 0.1 s; the panel is up from 4 s to 6 s, where the master's left
  // and right values go three steps down each.
  const std::string keys =
      "\"pellorin\",Enter,\"brellix -d6 SONG.MOD\",Enter,"
      "4:F10+LShift,4.2:-,-,-,Tab,-,-,-,6:Esc,10:Esc,\"exit\",Enter";
  ASSERT_EQ(pcsim(keys, "wav:out.wav"), 0);
  std::vector<char> wav = read("out.wav");
  ASSERT_GT(wav.size(), 44u + 9 * 44100 * 4);
  double before = loudness(wav, 1.0, 3.9);
  double during = loudness(wav, 4.5, 5.9);
  double after = loudness(wav, 6.5, 9.5);
  EXPECT_GT(during, before / 8) << "the song goes on while the panel is up";
  // Three steps of 4 dB: about a quarter of the amplitude.
  EXPECT_LT(after, before / 2);
  EXPECT_GT(after, 0);
}

TEST_F(Session, PopUpDuringARawFileRenderLeavesTheFileAsWithout) {
  const std::string start = "\"pellorin\",Enter,\"brellix -d8 SONG.MOD\",Enter,";
  // Both runs play the song to its end (Esc once the file writes have stopped for 2 s).
  const std::string end = "silent2:Esc,\"exit\",Enter";
  ASSERT_EQ(pcsim(start + end), 0);
  std::vector<char> plain = read("SONG.RAW");
  ASSERT_GT(plain.size(), 12052u * 100);
  fs::remove(folder / "SONG.RAW");
  ASSERT_EQ(pcsim(start + "3:F10+LShift,3.3:Plus,3.6:Esc," + end), 0);
  std::vector<char> withPopUp = read("SONG.RAW");
  EXPECT_EQ(withPopUp.size(), plain.size());
  EXPECT_TRUE(withPopUp == plain);
}

}  // namespace
}  // namespace pellorin
