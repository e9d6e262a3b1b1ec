// SORVANTE's parts on their own: the parameters and their edge cases, the banner rule, the
// escape passes and the colour codes of ColourWrite (attributes as video memory holds them).
#include <gtest/gtest.h>

#include "pc/console/console.h"
#include "pc/devices/text_video.h"
#include "sorvante/colour_write.h"
#include "sorvante/run_settings.h"
#include "sorvante_machine.h"

namespace sorvante::testing {
namespace {

struct NumberCase {
  std::string parameter;
  std::uint16_t bufferBytes;
};

class BufferOption : public ::testing::TestWithParam<NumberCase> {};

TEST_P(BufferOption, LowSixteenBitsThenTheCap) {
  RunSettings s = readParameters({GetParam().parameter});
  capForPlay(s);
  EXPECT_EQ(s.bufferBytes, GetParam().bufferBytes);
}

INSTANTIATE_TEST_SUITE_P(Edges, BufferOption,
                         ::testing::Values(NumberCase{"-b70000", 4464}, NumberCase{"-b20000", 16384}, NumberCase{"-b0", 0},
                                           NumberCase{"-bx", 0}, NumberCase{"-b", 0}, NumberCase{"-b$100", 256},
                                           NumberCase{"-b -1", 16384}, NumberCase{"-b  512", 512}, NumberCase{"-b12x", 0}));

TEST(Parameters, DefaultsAndOptions) {
  RunSettings none = readParameters({});
  EXPECT_EQ(none.bufferBytes, 2048);
  EXPECT_EQ(none.mixRateHz, 22000);
  RunSettings s = readParameters({"-f44100", "-l", "-s", "-v", "-L", "-Z", "first.mod", "second file.mod"});
  capForPlay(s);
  EXPECT_EQ(s.mixRateHz, 22000);
  EXPECT_EQ(s.loopMode, 1);
  EXPECT_EQ(s.skipUnused, 1);
  EXPECT_TRUE(s.versionOnly);
  EXPECT_FALSE(s.quiet);
  EXPECT_EQ(s.moduleFile, "second file.mod");  // the last name wins, blanks and all
  EXPECT_EQ(readParameters({std::string(100, 'a')}).moduleFile.size(), 79u);
  EXPECT_EQ(readParameters({"-f8000"}).mixRateHz, 8000);
}

TEST(Parameters, ShellOptions) {
  RunSettings dThenX = readParameters({"-d", "-xdir"});
  EXPECT_TRUE(dThenX.shell);
  EXPECT_EQ(dThenX.shellCommand, "dir");
  RunSettings xThenD = readParameters({"-xdir", "-d"});
  EXPECT_TRUE(xThenD.shell);
  EXPECT_EQ(xThenD.shellCommand, "");
  EXPECT_FALSE(readParameters({"-D"}).shell);
}

TEST(Parameters, QuietAndBanner) {
  EXPECT_TRUE(bannerWanted({"song.mod"}));
  EXPECT_FALSE(bannerWanted({"-Q", "song.mod"}));
  EXPECT_FALSE(readParameters({"-Q"}).quiet);
  EXPECT_FALSE(bannerWanted({"-q"}));
  EXPECT_TRUE(readParameters({"-q"}).quiet);
  EXPECT_TRUE(bannerWanted({"-qx"}));  // only a parameter equal to -q counts for the banner
  EXPECT_TRUE(readParameters({"-qx"}).quiet);
}

TEST(ColourWriteEscapes, FourPassesInOrder) {
  EXPECT_EQ(expandEscapes("a\\nb"), "a\r\nb");
  EXPECT_EQ(expandEscapes("\\a\\t"), "\a\t");
  EXPECT_EQ(expandEscapes("\\\\n"), "\\\r\n");  // the "\n" pass runs before the "\\" pass
  EXPECT_EQ(expandEscapes("c:\\\\dos"), "c:\\dos");
  EXPECT_EQ(expandEscapes("plain"), "plain");
}

class ColourWriteScreen : public ::testing::Test {
 protected:
  ColourWriteScreen() { console = machine.machine.find<pc::Console>(); }
  // Character and attribute of screen cell (column, row), 1-based.
  std::pair<char, std::uint8_t> cell(int column, int row) {
    pc::ScreenCell c = machine.machine.find<pc::TextVideo>()->shownCell(column - 1, row - 1);
    return {static_cast<char>(c.character), c.attribute};
  }
  SorvanteMachine machine;
  pc::Console* console = nullptr;
};

TEST_F(ColourWriteScreen, MarkersSetForegroundAndBackground) {
  ColourWriter writer(*console, false);
  console->setTextAttribute(0x07);
  writer.ColourWrite(3, 2, "|1^4blue on red|E yellow");
  EXPECT_EQ(cell(3, 2), (std::pair<char, std::uint8_t>{'b', 0x41}));
  EXPECT_EQ(cell(13, 2), (std::pair<char, std::uint8_t>{'d', 0x41}));
  EXPECT_EQ(cell(14, 2), (std::pair<char, std::uint8_t>{' ', 0x4E}));
  EXPECT_EQ(console->textAttribute(), 0x4E);  // stays for later output
  writer.ColourWrite(1, 5, "no markers");
  EXPECT_EQ(cell(1, 5), (std::pair<char, std::uint8_t>{'n', 0x4E}));
  // A marker before no digit, or at the end, is plain text.
  writer.ColourWrite(1, 6, "a|z^");
  EXPECT_EQ(cell(2, 6).first, '|');
  EXPECT_EQ(cell(4, 6).first, '^');
  EXPECT_EQ(console->textAttribute(), 0x4E);
}

TEST_F(ColourWriteScreen, QuietWritesNothing) {
  ColourWriter writer(*console, true);
  writer.ColourWrite(1, 1, "|Fhidden");
  EXPECT_EQ(cell(1, 1).first, ' ');
  EXPECT_TRUE(machine.text->all.empty());
}

}  // namespace
}  // namespace sorvante::testing
