// Real songs played by SORVANTE through the sound kit on the whole virtual PC into a
// WAV capture: the capture has sound and lasts what the song's rows, speeds and tempos give,
// and the report shows the module's size, channels and instruments. One song also plays on the
// Sound Blaster 2.0 and one on the 16-bit card, with their card lines. And -d: a session
// prompt while the music plays, driven by a key script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "formats/writers/mod_writer.h"
#include "host/text_capture.h"
#include "host/virtual_pc.h"
#include "pc/dos/paths.h"
#include "pcsim/programs.h"
#include "sorvante/readers/load_module.h"
#include "sorvante/readers/module_release.h"
#include "song_length.h"
#include "wav_file.h"

namespace sorvante::testing {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "sorvante_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

struct Played {
  int exitCode = 0;
  std::string text;
  WavFile wav;
};

Played play(const std::vector<std::string>& words, pc::SoundCardKind card = pc::SoundCardKind::soundBlasterPro,
            const std::string& keys = "") {
  TempFolder folder;
  host::PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.soundCard = card;
  setup.settings.sound = "wav:" + (folder.path / "out.wav").string();
  setup.settings.keyScript = keys;
  setup.settings.timeoutSeconds = 900;
  setup.dos.currentDirectory = folder.path.string();
  setup.programs = pcsim::registerPrograms;
  setup.environment["COMSPEC"] = "C:\\PCSIM.EXE";
  std::string error;
  auto pc = host::VirtualPc::boot(setup, error);
  EXPECT_TRUE(pc) << error;
  Played played;
  if (!pc) return played;
  played.exitCode = pc->run("SORVANTE", words);
  played.text = pc->text().all();
  pc.reset();  // completes the capture
  played.wav = WavFile::read((folder.path / "out.wav").string());
  return played;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What SORVANTE's loader makes of the file, for the expected report and length.
struct Expected {
  std::uint32_t size = 0;
  int channels = 0, instruments = 0;
  double seconds = 0;
  bool hasSampleData = false;
  double audibleSeconds = 0;  // up to the last position with a track
};

Expected expectedOf(const fs::path& file) {
  pc::Machine machine;
  pc::installDos(machine);
  soundkit::SoundKit kit(machine);
  LoadOutcome loaded = LoadModule(machine, kit, pc::dos::dosPathOfHostFile(file.string()), false);
  Expected e;
  if (!loaded.module) return e;
  e = {loaded.module->size, loaded.module->channelCount, loaded.module->instrumentCount, songSeconds(*loaded.module), false};
  for (int i = 0; i < loaded.module->instrumentCount; ++i) e.hasSampleData |= loaded.module->instruments[i].length > 0;
  e.audibleSeconds = songSeconds(*loaded.module, audiblePositions(*loaded.module));
  releaseModule(kit, loaded.module);
  return e;
}

// Every real song SORVANTE loads (the reader tests hold which files each reader must load).
std::vector<fs::path> loadableFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "real")) {
    pc::Machine machine;
    pc::installDos(machine);
    soundkit::SoundKit kit(machine);
    LoadOutcome loaded = LoadModule(machine, kit, pc::dos::dosPathOfHostFile(entry.path().string()), false);
    if (loaded.module) releaseModule(kit, loaded.module);
    if (loaded.result == 0) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class RealSong : public ::testing::TestWithParam<fs::path> {};

TEST_P(RealSong, PlaysToItsEndWithSound) {
  const Expected expected = expectedOf(GetParam());
  ASSERT_GT(expected.seconds, 0.0);
  if (!expected.hasSampleData) GTEST_SKIP() << "no sample data in the file: nothing to hear";
  if (expected.seconds < 1.0) GTEST_SKIP() << "a song of " << expected.seconds << " s: too short to time";
  Played played = play({pc::dos::dosPathOfHostFile(GetParam().string())});
  EXPECT_EQ(played.exitCode, 0);
  const std::string indent(14, ' ');
  EXPECT_TRUE(contains(played.text, indent + std::to_string(expected.size) + " bytes\r\n")) << played.text;
  EXPECT_TRUE(contains(played.text, indent + std::to_string(expected.channels) + " channels\r\n"));
  EXPECT_TRUE(contains(played.text, indent + std::to_string(expected.instruments) + " instruments\r\n"));
  EXPECT_TRUE(contains(played.text, "Music Stopped."));
  // The capture starts with the machine, a moment before the music, and ends with its sound.
  // Silent positions at the end play on in the kit while the capture has ended with the sound.
  const double tolerance = 0.5 + expected.seconds * 0.01;
  EXPECT_GE(played.wav.seconds(), expected.audibleSeconds - tolerance) << GetParam();
  EXPECT_LE(played.wav.seconds(), expected.seconds + tolerance) << GetParam();
  if (expected.audibleSeconds == expected.seconds) {
    EXPECT_NEAR(played.wav.seconds(), expected.seconds, tolerance) << GetParam();
  }
  // Some test songs are quiet throughout; sound is sound.
  EXPECT_GT(played.wav.rms(0, played.wav.seconds()), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Files, RealSong, ::testing::ValuesIn(loadableFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// -v on every real AMF file names the version its fourth byte holds, whatever the layout.
TEST(RealAmf, VersionOptionNamesEachFilesVersion) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "real")) {
    if (entry.path().extension() != ".amf") continue;
    ++files;
    std::ifstream file(entry.path(), std::ios::binary);
    char head[4] = {};
    file.read(head, sizeof head);
    char version[32];
    std::snprintf(version, sizeof version, "AMF version 1.%02d", static_cast<unsigned char>(head[3]));
    Played played = play({"-v", pc::dos::dosPathOfHostFile(entry.path().string())}, pc::SoundCardKind::none);
    EXPECT_EQ(played.exitCode, 0) << entry.path();
    EXPECT_TRUE(contains(played.text, version)) << entry.path() << "\n" << played.text;
  }
  EXPECT_GE(files, 5);
}

struct CardCase {
  pc::SoundCardKind card;
  const char* cardLine;
};

class OtherCards : public ::testing::TestWithParam<CardCase> {};

TEST_P(OtherCards, PlayWithTheirCardLines) {
  const fs::path song = fs::path(TRACKER_MODULES_DIR) / "real" / "ode2ptk.mod";
  const Expected expected = expectedOf(song);
  Played played = play({pc::dos::dosPathOfHostFile(song.string())}, GetParam().card);
  EXPECT_EQ(played.exitCode, 0);
  EXPECT_TRUE(contains(played.text, GetParam().cardLine)) << played.text;
  EXPECT_NEAR(played.wav.seconds(), expected.seconds, 0.5 + expected.seconds * 0.01);
  EXPECT_GT(played.wav.rms(0, played.wav.seconds()), 300.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, OtherCards,
                         ::testing::Values(CardCase{pc::SoundCardKind::soundBlaster20, "Sound Card  : Sound Blaster "},
                                           CardCase{pc::SoundCardKind::soundBlaster16, "Sound Card  : Sound Blaster 16"}));

TEST(ShellWhilePlaying, PromptWorksAndExitEndsTheMusic) {
  // One note of a looped sample held for the whole song: sound from start to end.
  formats::writers::ModWriter w;
  w.samples[0] = {"hum", 1000, 0, 64, 0, 1000, {}};
  w.songLength = 8;
  w.note(0, 0, 1, formats::writers::ModNote{428, 1, 0, 0});
  TempFolder songs;
  const std::vector<std::uint8_t> bytes = w.bytes();
  std::ofstream(songs.path / "HUM.MOD", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  Played played = play({"-d", pc::dos::dosPathOfHostFile((songs.path / "HUM.MOD").string())}, pc::SoundCardKind::soundBlasterPro,
                       "1:\"DIR\",Enter,3:\"EXIT\",Enter");
  EXPECT_EQ(played.exitCode, 0);
  const std::string& t = played.text;
  const std::size_t typeExit = t.find("Type EXIT to stop music...\r\n\r\n");
  const std::size_t listing = t.find("file(s)");
  const std::size_t stopped = t.find("\r\nMusic Stopped.");
  ASSERT_NE(typeExit, std::string::npos) << t;
  ASSERT_NE(listing, std::string::npos) << t;
  ASSERT_NE(stopped, std::string::npos) << t;
  EXPECT_LT(typeExit, listing);
  EXPECT_LT(listing, stopped);
  EXPECT_TRUE(contains(t, ">DIR\r")) << t;
  EXPECT_TRUE(contains(t, ">EXIT\r"));
  // Sound from the music's start until EXIT at 3 s, every tenth of a second.
  EXPECT_GT(played.wav.seconds(), 2.9);
  EXPECT_LT(played.wav.seconds(), 3.5);
  for (double at = 0.3; at + 0.1 < 2.95; at += 0.1) EXPECT_GT(played.wav.rms(at, at + 0.1), 300.0) << at;
}

}  // namespace
}  // namespace sorvante::testing
