// The text stream as the host shows it: plain text without a terminal, ANSI colours on one,
// and the full-screen view of video memory once a program draws on the screen.
#include <gtest/gtest.h>

#include "host/terminal_screen.h"

namespace host {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<TerminalScreen> screen(bool terminal) {
    return std::make_unique<TerminalScreen>(machine, [this](std::string_view bytes) { out += bytes; },
                                            TerminalScreen::Options{terminal, terminal});
  }
  pc::Machine machine;
  std::string out;
};

TEST_F(ScreenTest, PlainTextEndsLinesWithNewlineAndShowsGlyphs) {
  auto s = screen(false);
  s->text("Hello\r\n", 0x1E);
  s->text("box \xC4\xB3 face \x01 esc \x1b\r", 0x07);
  s->text("\nend\r", 0x07);
  s->flush();
  EXPECT_EQ(out, "Hello\nbox ─│ face ☺ esc ←\nend");
  s.reset();
  EXPECT_EQ(out, "Hello\nbox ─│ face ☺ esc ←\nend\r");
}

TEST_F(ScreenTest, ColoursOnATerminal) {
  auto s = screen(true);
  s->text("a", 0x07);
  s->text("b", 0x0E);
  s->text("c", 0x1F);
  s->text("\n", 0x1F);
  s->text("d", 0x07);
  s->flush();
  // Yellow on the terminal's own background, bright white on blue, reset before the line end.
  EXPECT_EQ(out, "a\x1b[0;93mb\x1b[0;97;44mc\x1b[0m\nd");
}

TEST_F(ScreenTest, ScreenViewShowsVideoMemoryUntilTheProgramEnds) {
  auto s = screen(true);
  pc::AddressSpace& memory = machine.memory();
  memory.write8(pc::bda::kVideoMode, 3);
  memory.write16(pc::bda::kScreenColumns, 80);
  memory.write8(pc::bda::kScreenRowsMinusOne, 24);
  for (std::uint32_t i = 0; i < 80 * 25; ++i) memory.write16(0xB8000 + 2 * i, 0x0720);
  memory.write16(0xB8000 + 2 * (80 * 2 + 3), 0x4FC9);  // a frame corner, white on red, at row 3 column 4
  s->screenTakenOver();
  EXPECT_TRUE(s->showingScreen());
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3;1H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;97;41m╔"), std::string::npos);

  out.clear();
  s->text("ignored while the screen is shown", 0x07);
  EXPECT_EQ(s->drawScreen(false), "");  // nothing changed
  memory.write16(0xB8000 + 2 * (80 * 24), 0x0741);
  std::string frame = s->drawScreen(false);
  EXPECT_NE(frame.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[3;1H"), std::string::npos);  // unchanged rows are not drawn again

  s->programEnded();
  EXPECT_FALSE(s->showingScreen());
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  s->flush();
  EXPECT_EQ(out.find("ignored"), std::string::npos);
}

TEST_F(ScreenTest, WithoutATerminalTheScreenIsNeverTakenOver) {
  auto s = screen(false);
  s->screenTakenOver();
  EXPECT_FALSE(s->showingScreen());
  s->text("still text\n", 0x07);
  s->flush();
  EXPECT_EQ(out, "still text\n");
}

}  // namespace
}  // namespace host
