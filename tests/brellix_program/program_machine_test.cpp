// BRELLIX on a PC with DOS: the usage text, the file loop with its devices and messages,
// wild cards, and a real module rendered into a raw file whose length follows the song.
#include <gtest/gtest.h>

#include "brellix/name_list.h"
#include "brellix/program_text.h"
#include "machine_fixture.h"
#include "formats/writers/mod_writer.h"

namespace {

using namespace brellix;
using brellix::test::BrellixMachine;

// The expected line count is the banner, a blank line, the usage line and the usage list. The rows
// from index 6 onward must match the literal list exactly.
TEST_F(BrellixMachine, NoArgumentsPrintsBannerAndUsageExactly) {
  EXPECT_EQ(run({}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_EQ(lines.size(), kBanner.size() + 1 + 1 + kUsageLines.size());
  EXPECT_EQ(lines[0].rfind("BRELLIX", 0), 0u);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5].rfind("Usage: ", 0), 0u);
  EXPECT_TRUE(lines[5].ends_with("BRELLIX.EXE [options] [filenames]...")) << lines[5];
  const std::vector<std::string> expected = {"",
                                             "[options]",
                                             "-d<nnn>    : set device (see below)",
                                             "-f<nnn>    : set mixing rate",
                                             "-m         : set mono mode",
                                             "-s         : set spatial sound mode",
                                             "-v<nnn>    : set master volume",
                                             "",
                                             "Devices -> 1.PCSpeaker",
                                             "           2.Adlib",
                                             "           3.Covox Mono",
                                             "           4.Covox Stereo",
                                             "           5.SoundBlaster",
                                             "           6.SoundBlaster Pro",
                                             "           7.Covox+SoundBlaster",
                                             "           8.Raw Sample File"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), expected);
}

// Options with no file name give seven lines: the banner lines, then the memory line at index 5
// and a blank line. Offset 27 is the length of "Available memory for mods: ", so the number starts
// there. No Esc is typed because nothing played.
TEST_F(BrellixMachine, OptionsOnlyPrintTheMemoryLineAndPlayNothing) {
  EXPECT_EQ(run({"-d2", "-", "-v300"}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5].rfind("Available memory for mods: ", 0), 0u);
  EXPECT_GT(std::stoul(lines[5].substr(27)), 100000u);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(virtualPc->keysTyped(), 0);
}

// Settings carry forward through the word list. A.MOD uses device 2 at the default 12000 Hz, and
// B.MOD picks up both -d5 and -f22050. A missing file prints only an error line. Each "Loading"
// line starts at index 7.
TEST_F(BrellixMachine, EachFilePlaysOnTheDeviceChosenBeforeIt) {
  folder.write("A.MOD", formats::writers::loopedToneMod(4));
  folder.write("B.MOD", formats::writers::loopedToneMod(4));
  EXPECT_EQ(run({"-d2", "A.MOD", "-d5", "-f22050", "B.MOD", "-d9", "MISSING.MOD", "A.MOD"}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7], "Loading A.MOD.        Playing on Adlib [12000 Hz]");
  EXPECT_EQ(lines[8], "Loading B.MOD.        Playing on SoundBlaster [22050 Hz]");
  EXPECT_EQ(lines[9], "error: file MISSING.MOD not found");
  // -d9 is past the list: A.MOD plays on the SoundBlaster again.
  EXPECT_EQ(lines[10], "Loading A.MOD.        Playing on SoundBlaster [22050 Hz]");
}

// The snapshot is scheduled for 3 s before the run. Because the run ends after 7 s, the snapshot
// catches the screen during play.
TEST_F(BrellixMachine, PrintedLinesAreInTextVideoMemoryWhileTheSongPlays) {
  folder.write("A.MOD", formats::writers::loopedToneMod(64));  // about 7.7 s of sound
  virtualPc->screenSnapshots().takeAt(pc::seconds(3));
  EXPECT_EQ(run({"-d6", "A.MOD"}), 0);
  EXPECT_GT(machine.now(), pc::seconds(7));  // the snapshot was taken while the song played
  ASSERT_EQ(virtualPc->screenSnapshots().taken().size(), 1u);
  const pc::ScreenSnapshot& playing = virtualPc->screenSnapshots().taken()[0];
  // The screen shows what the host was handed, line for line (a line longer than the screen
  // goes on in the next row), in the plain attribute.
  std::vector<std::string> printed = text->lines();
  ASSERT_EQ(printed.size(), 8u);
  EXPECT_EQ(printed[7], "Loading A.MOD.        Playing on SoundBlaster Pro [12000 Hz]");
  std::vector<std::string> rows;
  // Each printed line is cut into 80-column slices. The start == 0 test makes an empty line still
  // yield one row, so 8 printed lines become 9 screen rows.
  for (const std::string& line : printed)
    for (std::size_t start = 0; start == 0 || start < line.size(); start += 80) rows.push_back(line.substr(start, 80));
  ASSERT_EQ(rows.size(), 9u);  // the third banner line takes two rows
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row].resize(80, ' ');
    EXPECT_EQ(playing.lines[row], rows[row]) << "row " << row;
    EXPECT_EQ(playing.attributes[row][0], 0x07) << "row " << row;
  }
  EXPECT_EQ(playing.rowOf("BRELLIX version"), 0);
  EXPECT_EQ(playing.rowOf("Loading A.MOD."), 8);
  EXPECT_EQ(playing.lines[9], std::string(80, ' '));
}

// Device 8 writes a .RAW file beside each module that loads. The missing file gets an error line
// and no .RAW, and the loop still plays A.MOD.
TEST_F(BrellixMachine, MissingFileIsReportedAndTheLoopGoesOn) {
  folder.write("A.MOD", formats::writers::loopedToneMod(4));
  EXPECT_EQ(run({"-d8", "NOPE.MOD", "A.MOD"}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "error: file NOPE.MOD not found");
  EXPECT_EQ(lines[8], "Loading A.MOD.        Playing on Raw Sample File [12000 Hz]");
  EXPECT_TRUE(folder.exists("A.RAW"));
  EXPECT_FALSE(folder.exists("NOPE.RAW"));
}

// A folder named A.RAW makes creation fail. Where /dev/full exists, B.RAW links to it so every
// write fails. Otherwise B renders normally and only 10 lines are printed, hence ASSERT_GE before
// the conditional check.
TEST_F(BrellixMachine, RawFileThatCannotBeCreatedOrWrittenIsSaidInOneLineAndTheRunGoesOn) {
  folder.write("A.MOD", formats::writers::loopedToneMod(4));
  folder.write("B.MOD", formats::writers::loopedToneMod(4));
  std::filesystem::create_directory(folder.path() / "A.RAW");  // a folder is in the way
  const bool fullDevice = std::filesystem::exists("/dev/full");
  if (fullDevice) std::filesystem::create_symlink("/dev/full", folder.path() / "B.RAW");  // every write fails
  EXPECT_EQ(run({"-d8", "A.MOD", "B.MOD"}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[7], "Loading A.MOD.        Playing on Raw Sample File [12000 Hz]");
  EXPECT_EQ(lines[8], "error: cannot create A.RAW");
  EXPECT_EQ(lines[9], "Loading B.MOD.        Playing on Raw Sample File [12000 Hz]");
  if (fullDevice) {
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[10], "error: cannot write B.RAW");
  }
}

// The DOS path with a backslash maps to the host subfolder MUSIC, and the raw file lands there
// too. That gives 10 × 6 × 241 = 14460 bytes. No SBDSP$ file appears in the folder.
TEST_F(BrellixMachine, RawDeviceWritesTheSongBesideTheModule) {
  folder.write("MUSIC/TUNE.MOD", formats::writers::loopedToneMod(10));
  EXPECT_EQ(run({"-d8", "MUSIC\\TUNE.MOD"}), 0);
  // 10 rows of 6 frames, each frame one block of 12052 / 50 = 241 bytes.
  EXPECT_EQ(folder.size("MUSIC/TUNE.RAW"), 10u * 6u * 241u);
  std::vector<std::uint8_t> raw = folder.read("MUSIC/TUNE.RAW");
  ASSERT_FALSE(raw.empty());
  EXPECT_NE(raw[0], 128);  // the first mixed frame already carries the tone
  EXPECT_FALSE(folder.exists("SBDSP$"));
}

// Matches come back in search order, not alphabetical order, so the two "Loading" lines are sorted
// before comparison. SKIP.S3M does not match *.MOD. The name field is 13 characters wide, followed
// by one space.
TEST_F(BrellixMachine, WildCardsExpandInSearchOrderWithTheCurrentDirectory) {
  folder.write("ONE.MOD", formats::writers::loopedToneMod(2));
  folder.write("TWO.MOD", formats::writers::loopedToneMod(2));
  folder.write("SKIP.S3M", formats::writers::loopedToneMod(2));
  EXPECT_EQ(run({"-d8", "*.MOD"}), 0);
  std::vector<std::string> lines = text->lines();
  ASSERT_EQ(lines.size(), 9u);
  std::vector<std::string> played = {lines[7], lines[8]};
  std::sort(played.begin(), played.end());
  EXPECT_EQ(played[0], "Loading ONE.MOD.      Playing on Raw Sample File [12000 Hz]");
  EXPECT_EQ(played[1], "Loading TWO.MOD.      Playing on Raw Sample File [12000 Hz]");
  EXPECT_TRUE(folder.exists("ONE.RAW"));
  EXPECT_TRUE(folder.exists("TWO.RAW"));
}

// Words without wild cards pass through as written, the first word included. A wild card that
// matches yields the full DOS path. "LITERAL?.MOD" matches no file here and stays as written.
TEST_F(BrellixMachine, WildCardNamesCarryTheExpandedCurrentDirectory) {
  folder.write("ONE.MOD", formats::writers::loopedToneMod(2));
  std::vector<std::string> names = expandNameList(machine, {"BRELLIX", "*.MOD", "LITERAL?.MOD"});
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "BRELLIX");
  EXPECT_EQ(names[1], pc::dos::fullPath(machine, "ONE.MOD"));
  EXPECT_EQ(names[2], "LITERAL?.MOD");
}

}  // namespace
