// Text video and int 10h: modes and the data area, adapter queries, teletype, scrolling,
// character writes, and the host's view including direct-write detection.
#include <gtest/gtest.h>

#include "pc/bios_calls.h"
#include "pc/console/console.h"
#include "pc/devices/text_video.h"
#include "tests/pc/fake_host_text.h"
#include "tests/pc/test_machine.h"

namespace pc {
namespace {

using testing::FakeHostText;
using testing::fastSettings;

// Starts from fastSettings, so each adapter case differs from the fixture's machine only in its
// adapter.
Settings withVideo(VideoAdapter adapter) {
  Settings s = fastSettings();
  s.video = adapter;
  return s;
}

// Builds a standard PC with the default adapter; the tests on it address the shown page at 0xB8000
// and page 1 at 0xB8000 + 0x1000, so they rely on that default showing colour text memory.
class VideoTest : public ::testing::Test {
 protected:
  VideoTest() : machine(fastSettings()) {
    installStandardPc(machine);
    // Looked up only after installStandardPc has added the devices; the tests dereference it
    // without a check.
    video = machine.find<TextVideo>();
  }
  // Sends each byte through the BIOS teletype call, so the firmware handles \r, \n and \b and
  // moves the cursor; the cast keeps bytes above 0x7F from turning negative.
  void teletype(std::string_view text) {
    for (char c : text) bios::teletype(machine, static_cast<std::uint8_t>(c));
  }
  // Writes straight into the video device rather than through int 10h, giving row r the letter 'A'
  // + r: row 2 holds C, row 3 D, row 20 U, so a scroll shows which row landed where.
  void fillRows() {
    for (int row = 0; row < TextVideo::kRows; ++row)
      for (int x = 0; x < TextVideo::kColumns; ++x)
        video->putCell(x, row, ScreenCell{static_cast<std::uint8_t>('A' + row), 0x07}, 0);
  }

  Machine machine;
  TextVideo* video = nullptr;
};

TEST(VideoAdapters, StartUpModeDataAreaAndQueries) {
  struct Case {
    VideoAdapter adapter;
    std::uint8_t mode;
    std::uint16_t crtPort;
    std::uint8_t charHeight;
    int fontRows;         // 1130h; 0 = no such call
    bool ega;             // 12h BL=10h answers
    std::uint8_t display; // 1A00h; 0 = no answer
    std::uint16_t equipmentVideo;
  };
  const Case cases[] = {
      {VideoAdapter::mda, 7, 0x3B4, 14, 0, false, 0, 0x30},
      {VideoAdapter::cga, 3, 0x3D4, 8, 0, false, 0, 0x20},
      {VideoAdapter::ega, 3, 0x3D4, 14, 25, true, 0, 0x00},
      {VideoAdapter::vga, 3, 0x3D4, 16, 25, true, 8, 0x00},
  };
  for (const Case& c : cases) {
    Machine m(withVideo(c.adapter));
    installStandardPc(m);
    const AddressSpace& memory = m.memory();
    int which = static_cast<int>(c.adapter);
    EXPECT_EQ(memory.read8(bda::kVideoMode), c.mode) << which;
    EXPECT_EQ(memory.read16(bda::kScreenColumns), 80) << which;
    EXPECT_EQ(memory.read16(bda::kCrtPort), c.crtPort) << which;
    EXPECT_EQ(memory.read8(bda::kScreenRowsMinusOne), 24) << which;
    EXPECT_EQ(memory.read16(bda::kCharacterHeight), c.charHeight) << which;
    // Bits 4 and 5 of the equipment word: 0x30 for monochrome 80 columns, 0x20 for colour 80
    // columns, 0 for adapters with their own BIOS.
    EXPECT_EQ(memory.read16(bda::kEquipment) & 0x30, c.equipmentVideo) << which;
    EXPECT_EQ(bios::fontRows(m), c.fontRows) << which;
    EXPECT_EQ(bios::hasEga(m), c.ega) << which;
    EXPECT_EQ(bios::displayCombination(m), c.display) << which;
    bios::VideoMode mode = bios::videoMode(m);
    EXPECT_EQ(mode.mode, c.mode) << which;
    EXPECT_EQ(mode.columns, 80) << which;
    // The screen starts blank, in the mode's memory.
    std::uint32_t base = c.mode == 7 ? 0xB0000 : 0xB8000;
    // First cell of row 24, the last row; 0x0720 is a space in the low byte under attribute 0x07
    // in the high byte.
    EXPECT_EQ(memory.read16(base + 2 * 80 * 24), 0x0720) << which;
  }
}

TEST(VideoAdapters, ModeSetKeepsToWhatTheAdapterShows) {
  Machine cga(withVideo(VideoAdapter::cga));
  installStandardPc(cga);
  // A CGA cannot show monochrome mode 7, so the request leaves mode 3 in place, while colour mode
  // 2 is taken.
  bios::setVideoMode(cga, 7);
  EXPECT_EQ(bios::videoMode(cga).mode, 3);
  bios::setVideoMode(cga, 2);
  EXPECT_EQ(bios::videoMode(cga).mode, 2);

  Machine vga(withVideo(VideoAdapter::vga));
  installStandardPc(vga);
  // Put into monochrome memory first, so the read after the mode set shows that the mode set
  // cleared it.
  vga.memory().write16(0xB0000, 0x4141);
  bios::setVideoMode(vga, 7);
  EXPECT_EQ(bios::videoMode(vga).mode, 7);
  EXPECT_EQ(vga.memory().read16(bda::kCrtPort), 0x3B4);
  EXPECT_EQ(bios::displayCombination(vga), 7);
  EXPECT_EQ(vga.memory().read16(0xB0000), 0x0720);  // cleared
  EXPECT_EQ(vga.find<TextVideo>()->shownCell(0, 0), (ScreenCell{' ', 0x07}));
}

TEST_F(VideoTest, TeletypeWritesMovesWrapsAndScrolls) {
  teletype("AB\r\nC");
  EXPECT_EQ(video->rowText(0).substr(0, 3), "AB ");
  EXPECT_EQ(video->rowText(1).substr(0, 2), "C ");
  bios::CursorState cursor = bios::cursor(machine);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(cursor.row, 1);
  // After "AB\r\nC" the cursor is on row 1, column 1; the backspace moves it back onto the C,
  // which D overwrites.
  teletype("\bD");
  EXPECT_EQ(video->rowText(1).substr(0, 2), "D ");

  // Traced: x lands in column 78, y in 79, and z wraps below the last row, so the screen scrolls
  // up one, leaving x and y on row 23 and z at the start of row 24.
  bios::setCursorPosition(machine, 78, 24);
  teletype("xyz");  // wraps at the last column and scrolls the screen up
  EXPECT_EQ(video->rowText(23).substr(78), "xy");
  EXPECT_EQ(video->rowText(24).substr(0, 2), "z ");
  EXPECT_EQ(video->rowText(0).substr(0, 2), "D ");  // row 1 moved up
  EXPECT_EQ(bios::cursor(machine).row, 24);
}

TEST_F(VideoTest, ScrollServicesMoveOnlyTheWindow) {
  fillRows();
  // Arguments as used here: up or down, line count, fill attribute, then left, top, right and
  // bottom; in columns 10 to 19 of rows 2 to 5 row 3's D reaches row 2 and the freed row 5 takes
  // 0x1F.
  bios::scrollWindow(machine, true, 1, 0x1F, 10, 2, 19, 5);  // up one line
  EXPECT_EQ(video->shownCell(10, 2).character, 'D');
  EXPECT_EQ(video->shownCell(19, 4).character, 'F');
  EXPECT_EQ(video->shownCell(15, 5), (ScreenCell{' ', 0x1F}));
  EXPECT_EQ(video->shownCell(9, 2).character, 'C');   // left of the window
  EXPECT_EQ(video->shownCell(20, 2).character, 'C');  // right of it
  EXPECT_EQ(video->shownCell(15, 6).character, 'G');  // below it

  // Over rows 20 to 24 the two freed top rows take 0x2E, old row 20 (U) lands on row 22 and old
  // row 22 (W) on row 24.
  bios::scrollWindow(machine, false, 2, 0x2E, 0, 20, 79, 24);  // down two lines
  EXPECT_EQ(video->shownCell(0, 20), (ScreenCell{' ', 0x2E}));
  EXPECT_EQ(video->shownCell(0, 21), (ScreenCell{' ', 0x2E}));
  EXPECT_EQ(video->shownCell(0, 22).character, 'U');
  EXPECT_EQ(video->shownCell(0, 24).character, 'W');

  bios::scrollWindow(machine, true, 0, 0x07, 0, 0, 79, 24);  // 0 lines: clear
  EXPECT_EQ(video->screenText(), "");
  // A window reaching past the screen is cut to it.
  bios::scrollWindow(machine, true, 0, 0x70, 70, 23, 200, 90);
  EXPECT_EQ(video->shownCell(79, 24).attribute, 0x70);
}

TEST_F(VideoTest, CharacterWritesAtTheCursor) {
  bios::setCursorPosition(machine, 78, 3);
  // A count of 3 from column 78 fills columns 78 and 79 of row 3 and column 0 of row 4.
  bios::writeCharacterAndAttribute(machine, 'Q', 0x4E, 3);
  EXPECT_EQ(video->shownCell(78, 3), (ScreenCell{'Q', 0x4E}));
  EXPECT_EQ(video->shownCell(0, 4), (ScreenCell{'Q', 0x4E}));  // runs on into the next row
  EXPECT_EQ(bios::cursor(machine).column, 78);                 // the cursor stays
  EXPECT_EQ(bios::readCharacterAndAttribute(machine), 0x4E51);
  Registers r;
  // AH=0Ah writes the character only, so R keeps the 0x4E already in the cell.
  r.ax = 0x0A00 | 'R';
  r.cx = 1;
  machine.interrupt(0x10, r);
  EXPECT_EQ(video->shownCell(78, 3), (ScreenCell{'R', 0x4E}));
}

TEST_F(VideoTest, CursorShapeAndPage) {
  bios::setCursorShape(machine, 0x2000);
  EXPECT_FALSE(video->cursorVisible());
  bios::setCursorShape(machine, 0x0607);
  EXPECT_TRUE(video->cursorVisible());
  bios::setCursorPosition(machine, 5, 6, 1);
  bios::setActivePage(machine, 1);
  EXPECT_EQ(bios::videoMode(machine).page, 1);
  teletype("P");
  EXPECT_EQ(video->rowText(6).substr(5, 1), "P");
  // Each 80 by 25 page takes 0x1000 bytes, so page 1's cell at column 5, row 6 lies 0x1000 + (6 *
  // 80 + 5) * 2 past the colour base.
  EXPECT_EQ(machine.memory().read8(0xB8000 + 0x1000 + (6 * 80 + 5) * 2), 'P');
}

TEST_F(VideoTest, DirectWriteToTheShownPageIsReportedOnce) {
  auto& host = machine.add(std::make_unique<FakeHostText>());
  // Text from teletype, the scroll service and the console, even left for 100 ms, does not count
  // as a take-over.
  teletype("firmware text");
  bios::scrollWindow(machine, true, 1, 0x07, 0, 0, 79, 24);
  machine.find<Console>()->write("console text");
  machine.advanceBy(milliseconds(100));
  EXPECT_EQ(host.takeOvers, 0);
  EXPECT_FALSE(video->screenTakenOver());

  machine.memory().write16(0xB8000 + 2 * 81, 0x1FC9);  // a frame corner drawn by the program
  // One watch interval is enough for the direct write to be found; later direct writes while taken
  // over are not reported again.
  machine.advanceBy(TextVideo::kWatchInterval);
  EXPECT_EQ(host.takeOvers, 1);
  EXPECT_TRUE(video->screenTakenOver());
  machine.memory().write16(0xB8000, 0x1FC9);
  machine.advanceBy(milliseconds(100));
  EXPECT_EQ(host.takeOvers, 1);

  video->releaseScreen();
  // 2 * 1999 is column 79 of row 24; the teletype call that follows finds this write with no time
  // advanced.
  machine.memory().write16(0xB8000 + 2 * 1999, 0x1FC9);
  teletype("x");  // the firmware notices first
  EXPECT_EQ(host.takeOvers, 2);
}

TEST_F(VideoTest, ScreenRestoredByAPopUpIsGivenBack) {
  auto& host = machine.add(std::make_unique<FakeHostText>());
  teletype("prompt");
  std::uint16_t under = machine.memory().read16(0xB8000);
  machine.memory().write16(0xB8000, 0x4FC9);  // a pop-up's window corner
  machine.advanceBy(TextVideo::kWatchInterval);
  ASSERT_EQ(host.takeOvers, 1);
  teletype("!");  // the program underneath goes on writing through the firmware
  machine.advanceBy(TextVideo::kWatchInterval);
  EXPECT_EQ(host.giveBacks, 0);

  machine.memory().write16(0xB8000, under);  // the pop-up puts back what it saved
  // Putting the single saved word back brings a give-back at the next watch, although the firmware
  // wrote '!' while the screen was taken over.
  machine.advanceBy(TextVideo::kWatchInterval);
  EXPECT_EQ(host.giveBacks, 1);
  EXPECT_FALSE(video->screenTakenOver());
  machine.memory().write16(0xB8000, 0x4FC9);  // and the next pop-up takes it again
  machine.advanceBy(TextVideo::kWatchInterval);
  EXPECT_EQ(host.takeOvers, 2);
}

TEST(VideoAdapters, RomFontsAndGraphicsModesAsTheBiosReportsThem) {
  struct Case {
    VideoAdapter adapter;
    std::uint16_t ax;  // int 10h call
    int rows;          // rows the font call then reports (AX=1130h)
    std::uint8_t mode;
  };
  // AX=1112h and 1111h load the ROM 8x8 and 8x14 fonts: 400 scan lines give 50 or 28 rows on VGA,
  // 350 give 43 on EGA, and a CGA stays at 25. With AH=0 an adapter that cannot show the mode
  // keeps its start-up one.
  for (Case c : {Case{VideoAdapter::vga, 0x1112, 50, 3}, Case{VideoAdapter::ega, 0x1112, 43, 3},
                 Case{VideoAdapter::vga, 0x1111, 28, 3}, Case{VideoAdapter::cga, 0x1112, 25, 3},
                 Case{VideoAdapter::vga, 0x0012, 25, 0x12}, Case{VideoAdapter::cga, 0x0006, 25, 6},
                 Case{VideoAdapter::cga, 0x0012, 25, 3}, Case{VideoAdapter::mda, 0x0004, 25, 7}}) {
    Machine m(withVideo(c.adapter));
    installStandardPc(m);
    Registers r;
    r.ax = c.ax;
    m.interrupt(0x10, r);
    EXPECT_EQ(bios::videoMode(m).mode, c.mode) << std::hex << c.ax;
    EXPECT_EQ(m.memory().read8(bda::kScreenRowsMinusOne) + 1, c.rows) << std::hex << c.ax;
  }
}

TEST_F(VideoTest, DirectWritesToAHiddenPageAreNotATakeOver) {
  auto& host = machine.add(std::make_unique<FakeHostText>());
  // Page 1 lies 0x1000 past the shown page 0, so a direct write there is left alone.
  machine.memory().write16(0xB8000 + 0x1000, 0x1FC9);
  machine.advanceBy(milliseconds(100));
  EXPECT_EQ(host.takeOvers, 0);
}

TEST_F(VideoTest, HostReadsTheScreenAsTextAndAttributes) {
  teletype("Hello\r\n\r\n  World   ");
  // screenText drops trailing blanks of each row and blank rows at the end; screenLines keeps all
  // 25 rows at 80 columns, here 7 characters plus 73 spaces.
  EXPECT_EQ(video->screenText(), "Hello\n\n  World");
  std::vector<std::string> lines = video->screenLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], "  World" + std::string(73, ' '));
  EXPECT_EQ(video->rowAttributes(0)[0], 0x07);
}

TEST_F(VideoTest, StatusPortShowsTheRetraceComingAndGoing) {
  // Bit 3 of the colour status port is the vertical retrace; in this machine two reads in a row
  // see it differ.
  std::uint8_t first = machine.in8(0x3DA) & 0x08;
  std::uint8_t second = machine.in8(0x3DA) & 0x08;
  EXPECT_NE(first, second);
  machine.out8(0x3D8, 0x25);  // video off while copying, as CGA programs do
  // Bit 3 of the mode control port enables the display: 0x25 has it clear, 0x29 has it set.
  EXPECT_FALSE(video->displayEnabled());
  machine.out8(0x3D8, 0x29);
  EXPECT_TRUE(video->displayEnabled());
}

}  // namespace
}  // namespace pc
