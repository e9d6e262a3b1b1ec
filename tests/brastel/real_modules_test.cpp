// Real MOD files converted on a machine, and the FAR files written loaded back: by this
// folder's FAR view and the player's FAR reader (orders, patterns, samples and sample data
// as in the MOD), and by the Debian players openmpt123 and xmp (as many orders as the MOD).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brastel/brastel_program.h"
#include "brellix/engine/pitch_tables.h"
#include "far_view.h"
#include "memory_dos.h"
#include "peer_players.h"
#include "player_round_trip.h"
#include "round_trip.h"

namespace brastel {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct RealModule {
  const char* file;
  int channels;
  int orders;  // the MOD's song length
  bool fifteenSample = false;
};

// The player plays each note of the MOD's first pattern at the MOD's own pitch (the period's
// note in the player's table), so a converted song sounds in its own key.
void expectSamePitches(const std::vector<std::uint8_t>& mod, const RealModule& module, const test::PlayerSong& played) {
  const std::size_t patternAt = module.fifteenSample ? 600 : 1084;
  const auto rows = played.firstPatternPeriods.size() / 16;
  ASSERT_GT(rows, 0u) << module.file;
  int notes = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    for (int channel = 0; channel < module.channels; ++channel) {
      const std::size_t at = patternAt + (row * static_cast<std::size_t>(module.channels) + static_cast<std::size_t>(channel)) * 4;
      ASSERT_LT(at + 1, mod.size()) << module.file;
      const unsigned period = ((mod[at] & 0x07u) << 8) | mod[at + 1];
      if (period == 0) continue;
      ++notes;
      EXPECT_EQ(brellix::noteOf(played.firstPatternPeriods[row * 16 + static_cast<std::size_t>(channel)]), brellix::noteOf(period))
          << module.file << " row " << row + 1 << " channel " << channel + 1 << " MOD period " << period;
    }
  }
  EXPECT_GT(notes, 0) << module.file;
}

class RealModuleConversion : public ::testing::TestWithParam<RealModule> {
 protected:
  // Converts the module on a machine and leaves the FAR in a host temporary folder.
  fs::path convert(const RealModule& module, int* exitCode) {
    const fs::path source = fs::path(TRACKER_MODULES_DIR) / "real" / module.file;
    pc::Machine machine;
    std::string console;
    test::MemoryDos dos(machine, console);
    dos.put(std::string("C:\\") + module.file, readHostFile(source));
    *exitCode = Brastel().run(machine, {"BRASTEL", std::string("C:\\") + module.file, "C:\\OUT.FAR"});
    const fs::path folder = fs::temp_directory_path() / ("brastel-real-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path far = folder / (fs::path(module.file).stem().string() + ".far");
    if (const auto* file = dos.find("C:\\OUT.FAR")) {
      std::ofstream out(far, std::ios::binary);
      out.write(reinterpret_cast<const char*>(file->bytes.data()), static_cast<std::streamsize>(file->bytes.size()));
    }
    return far;
  }
};

TEST_P(RealModuleConversion, FarLoadsInPeerPlayersWithTheSameOrders) {
  const RealModule& module = GetParam();
  int exitCode = -1;
  const fs::path far = convert(module, &exitCode);
  ASSERT_EQ(exitCode, 0) << module.file;

  auto view = test::readFarView(readHostFile(far));
  ASSERT_TRUE(view.has_value()) << far;
  EXPECT_EQ(view->songLength, module.orders);
  EXPECT_EQ(view->bytesLeftOver, 0u);
  const auto mod = readHostFile(fs::path(TRACKER_MODULES_DIR) / "real" / module.file);
  const test::SongSummary expected = test::summaryOfMod(mod, module.channels, module.fifteenSample);
  test::expectSameSong(expected, test::summaryOfFar(*view), std::string(module.file) + " in the FAR view");
  const test::PlayerSong played = test::loadInPlayer(readHostFile(far));
  EXPECT_EQ(played.loadState, brellix::LoadState::loaded) << module.file;
  EXPECT_EQ(played.formatId, brellix::FormatId::far) << module.file;
  test::expectSameSong(expected, played.summary, std::string(module.file) + " in the player");
  expectSamePitches(mod, module, played);

  bool checked = false;
  if (test::toolInstalled("openmpt123")) {
    std::string output;
    EXPECT_EQ(test::openmptOrders(far.string(), &output), module.orders) << output;
    checked = true;
  }
  if (test::toolInstalled("xmp")) {
    std::string output;
    EXPECT_EQ(test::xmpOrders(far.string(), &output), module.orders) << output;
    checked = true;
  }
  std::error_code ignored;
  fs::remove_all(far.parent_path(), ignored);
  if (!checked) GTEST_SKIP() << "neither openmpt123 nor xmp is installed";
}

INSTANTIATE_TEST_SUITE_P(Modules, RealModuleConversion,
                         ::testing::Values(RealModule{"sundance.mod", 4, 44}, RealModule{"ode2ptk.mod", 4, 18},
                                           RealModule{"zob-the-zob.mod", 4, 29}, RealModule{"acidfunk.wow", 8, 21},
                                           RealModule{"pennylane.mod", 4, 2, true}),
                         [](const auto& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace brastel

namespace brastel {
namespace {

int convertOnMachine(const fs::path& source, std::vector<std::uint8_t>* far) {
  pc::Machine machine;
  std::string console;
  test::MemoryDos dos(machine, console);
  dos.put("C:\\IN.MOD", readHostFile(source));
  const int code = Brastel().run(machine, {"BRASTEL", "C:\\IN.MOD", "C:\\OUT.FAR"});
  if (const auto* file = dos.find("C:\\OUT.FAR"); file && far) *far = file->bytes;
  return code;
}

// "FLT8" is none of the four signatures: the file is read as a 15-sample file, whose song
// length sits at offset 470 (inside sample record 16 of the 31-sample layout).
TEST(UnknownSignature, RealFlt8FileIsConvertedAsFifteenSampleFile) {
  const fs::path source = fs::path(TRACKER_MODULES_DIR) / "real" / "Gidion_Graveland.mod";
  std::vector<std::uint8_t> far;
  ASSERT_EQ(convertOnMachine(source, &far), 0);
  auto view = test::readFarView(far);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->songLength, readHostFile(source)[470]);
  EXPECT_EQ(view->bytesLeftOver, 0u);
}

// Hostile MOD files end in a conversion or in error 100, never in a crash or a read outside
// the file (the sanitizer build runs this too).
TEST(HostileModules, EndInConversionOrShortSource) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "bad")) {
    if (entry.path().extension() != ".mod") continue;
    ++files;
    std::vector<std::uint8_t> far;
    const int code = convertOnMachine(entry.path(), &far);
    EXPECT_TRUE(code == 0 || code == 100) << entry.path().filename() << ": " << code;
    if (code == 0) {
      EXPECT_TRUE(test::readFarView(far).has_value()) << entry.path().filename();
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brastel
