// The console unit: windowed output with wrap and scroll, cursor, clearing, attribute, host
// stream, key reading and tone.
#include <gtest/gtest.h>

#include "pc/console/console.h"
#include "pc/devices/pit.h"
#include "pc/devices/us_layout.h"
#include "tests/pc/fake_host_text.h"
#include "tests/pc/test_machine.h"

namespace pc {
namespace {

using testing::FakeHostText;
using testing::fastSettings;

// The console takes 1-based window coordinates, while cells reads 0-based screen columns and rows.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : machine(fastSettings()) {
    installStandardPc(machine);
    console = machine.find<Console>();
    video = machine.find<TextVideo>();
  }
  std::string cells(int column, int row, int count) { return video->rowText(row).substr(column, count); }

  Machine machine;
  Console* console = nullptr;
  TextVideo* video = nullptr;
};

TEST_F(ConsoleTest, TextWrapsAndScrollsInsideTheWindow) {
  console->setTextAttribute(0x1E);
  console->window(10, 5, 14, 7);  // 5 columns, 3 rows: screen columns 9-13, rows 4-6
  console->write("abcdefghijklmnopq");
  // 17 characters: rows "abcde" "fghij" "klmno" "pq", the first scrolled out.
  EXPECT_EQ(cells(9, 4, 5), "fghij");
  EXPECT_EQ(cells(9, 5, 5), "klmno");
  EXPECT_EQ(cells(9, 6, 5), "pq   ");
  EXPECT_EQ(video->shownCell(13, 6).attribute, 0x1E);  // the scrolled-in row has the attribute
  EXPECT_EQ(cells(8, 4, 1), " ");                       // nothing outside the window
  EXPECT_EQ(cells(14, 5, 1), " ");
  EXPECT_EQ(video->screenText().find('a'), std::string::npos);
  // The cursor ends just after pq: column 3 of window row 3.
  EXPECT_EQ(console->whereX(), 3);
  EXPECT_EQ(console->whereY(), 3);
}

TEST_F(ConsoleTest, LineEndsMoveWithinTheWindow) {
  console->window(21, 3, 40, 10);
  console->write("one\r\ntwo\nthree\b\bEE");
  // The window starts at screen column 20, row 2; CR LF starts the next row at the window's left
  // edge.
  EXPECT_EQ(cells(20, 2, 5), "one  ");
  EXPECT_EQ(cells(20, 3, 5), "two  ");
  EXPECT_EQ(cells(23, 4, 5), "thrEE");  // LF alone keeps the column
  // Two backspaces let EE overwrite ee; writeLine then ends the three row and moves to window row
  // 4, column 1.
  console->writeLine("!");
  EXPECT_EQ(console->whereX(), 1);
  EXPECT_EQ(console->whereY(), 4);
}

TEST_F(ConsoleTest, GotoXYIsRelativeToTheWindowAndIgnoresPositionsOutside) {
  console->window(11, 6, 30, 15);
  EXPECT_EQ(console->whereX(), 1);
  EXPECT_EQ(console->whereY(), 1);
  console->gotoXY(5, 4);
  // Window column 5 is screen column 11 + 5 - 2 = 14, and row 4 is 6 + 4 - 2 = 8.
  EXPECT_EQ(video->cursorColumn(0), 14);
  EXPECT_EQ(video->cursorRow(0), 8);
  console->gotoXY(21, 1);  // one past the right edge
  // The window is 20 columns wide, so x = 21 and x = 0 both leave the cursor where it was.
  console->gotoXY(0, 3);
  EXPECT_EQ(console->whereX(), 5);
  EXPECT_EQ(console->whereY(), 4);
  console->window(50, 1, 40, 5);  // not a window: ignored
  EXPECT_EQ(console->textWindow().left, 11);
}

TEST_F(ConsoleTest, ClearingUsesTheAttributeAndStaysInTheWindow) {
  for (int row = 0; row < 25; ++row) {
    video->putCell(0, row, ScreenCell{'#', 0x07}, 0);
    video->putCell(79, row, ScreenCell{'#', 0x07}, 0);
  }
  console->setTextAttribute(0x4F);
  console->window(1, 2, 80, 3);
  // Only screen rows 1 and 2 are cleared, across all 80 columns, with 0x4F; the # borders above
  // and below stay.
  console->clearScreen();
  EXPECT_EQ(video->shownCell(0, 1), (ScreenCell{' ', 0x4F}));
  EXPECT_EQ(video->shownCell(79, 2), (ScreenCell{' ', 0x4F}));
  EXPECT_EQ(video->shownCell(0, 0).character, '#');
  EXPECT_EQ(video->shownCell(0, 3).character, '#');

  console->window(1, 1, 80, 25);
  console->setTextAttribute(0x07);
  console->gotoXY(1, 10);
  console->write("keep");
  console->gotoXY(3, 10);
  console->setTextAttribute(0x30);
  // From column 3 to the right edge the row is blanked with the current 0x30, including the # at
  // column 79, and ke before it stays.
  console->clearEndOfLine();
  EXPECT_EQ(cells(0, 9, 3), "ke ");
  EXPECT_EQ(video->shownCell(79, 9), (ScreenCell{' ', 0x30}));
  EXPECT_EQ(video->shownCell(79, 10).character, '#');
}

TEST_F(ConsoleTest, InsertAndDeleteLineMoveTheRowsBelowInsideTheWindow) {
  console->window(1, 1, 10, 4);
  console->write("111111111122222222223333333333");  // a fourth full row would scroll
  console->gotoXY(1, 2);
  // insertLine at window row 2 blanks that row and shifts 222 and 333 down one; deleteLine pulls
  // them back up.
  console->insertLine();
  EXPECT_EQ(cells(0, 1, 3), "   ");
  EXPECT_EQ(cells(0, 2, 3), "222");
  EXPECT_EQ(cells(0, 3, 3), "333");
  EXPECT_EQ(cells(0, 4, 1), " ");  // the row below the window is untouched
  console->deleteLine();
  EXPECT_EQ(cells(0, 1, 3), "222");
}

TEST_F(ConsoleTest, AttributeSetters) {
  console->setTextAttribute(0x07);
  console->textColor(14);
  console->textBackground(1);
  // Colour 14 goes in the low nibble and background 1 in bits 4-6, giving 0x1E.
  EXPECT_EQ(console->textAttribute(), 0x1E);
  console->textColor(4 + 128);
  // Colour 4 + 128 sets the blink bit 0x80 with foreground 4 and keeps background 1: 0x94.
  EXPECT_EQ(console->textAttribute(), 0x94);
  console->textBackground(15);  // only 0-7
  // Background 15 is taken as 7, giving 0x70 | 0x84 = 0xF4.
  EXPECT_EQ(console->textAttribute(), 0xF4);
}

TEST_F(ConsoleTest, TextReachesTheHostWithItsAttribute) {
  auto& host = machine.add(std::make_unique<FakeHostText>());
  console->textColor(12);
  console->writeLine("Playing...");
  console->textColor(7);
  console->write("done\a");
  ASSERT_GE(host.pieces.size(), 3u);
  // writeLine appends CR LF, the bell passes through, and each piece carries the attribute in
  // force when it was written.
  EXPECT_EQ(host.all(), "Playing...\r\ndone\a");
  EXPECT_EQ(host.pieces[0].attribute, 0x0C);
  EXPECT_EQ(host.pieces.back().attribute, 0x07);
  EXPECT_GE(host.flushes, 1);
  EXPECT_EQ(host.takeOvers, 0);
}

TEST_F(ConsoleTest, ReadKeyGivesZeroThenTheScanCodeForExtendedKeys) {
  auto& keyboard = *machine.find<KeyboardController>();
  keyboard.tapKey(scan::kF1);
  keyboard.typeText("q");
  keyboard.tapKey(scan::kUp, true);
  // F1 and Up come as a 0 followed by their scan codes 0x3B and 0x48; the q between them comes as
  // its own character.
  EXPECT_EQ(console->readKey(), 0);
  EXPECT_TRUE(console->keyPressed());
  EXPECT_EQ(console->readKey(), 0x3B);
  EXPECT_EQ(console->readKey(), 'q');
  EXPECT_EQ(console->readKey(), 0);
  EXPECT_EQ(console->readKey(), 0x48);
  EXPECT_FALSE(console->keyPressed());
}

TEST_F(ConsoleTest, DelayAndToneUseTheClockAndChannel2) {
  Ticks start = machine.now();
  console->delay(50);
  EXPECT_GE(machine.now() - start, milliseconds(50));
  PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  console->sound(100);
  console->noSound();
  machine.ports().attachRecorder(nullptr);
  // 0xB6 selects PIT channel 2, low then high byte, mode 3; the divisor 1193180 / 100 rounded down
  // to 11931 goes low byte first.
  EXPECT_EQ(recorder.writtenTo(0x43), (std::vector<std::uint8_t>{0xB6}));
  EXPECT_EQ(recorder.writtenTo(0x42), (std::vector<std::uint8_t>{11931 & 0xFF, 11931 >> 8}));
  EXPECT_EQ(machine.find<Pit>()->reload(2), 11931u);
  ASSERT_EQ(recorder.writtenTo(0x61).size(), 2u);
  // The last write to port 0x61 clears bits 0 and 1, which turns the speaker off.
  EXPECT_EQ(recorder.writtenTo(0x61)[1] & 0x03, 0);
}

}  // namespace
}  // namespace pc
