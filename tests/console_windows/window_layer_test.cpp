// The window layer on a standard PC: windows opened and closed leave video memory byte for
// byte as before, shadows change attributes only, the frame and title land where they should,
// buttons and their shadows, and the colour rules of monochrome and non-VGA adapters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/window_layer.h"
#include "pc/bios_calls.h"
#include "pc/console/console.h"
#include "pc/machine.h"
#include "pc/standard_pc.h"

namespace console {
namespace {

// Builds the test machine's settings with the chosen video adapter and a mouse driver only when
// asked, because the decoration tests depend on whether a mouse is present. The clock is set to
// fast and no sound device is configured.
pc::Settings settingsFor(pc::VideoAdapter adapter, bool mouse = false) {
  pc::Settings s;
  s.mouse = mouse;
  s.clock = pc::ClockMode::fast;
  s.sound = "none";
  s.video = adapter;
  return s;
}

// A standard PC plus direct views of its text video memory. Cells are addressed by 1-based column
// and row on an 80 by 25 screen, the same way the console's windows are addressed.
class Screen {
 public:
  explicit Screen(pc::VideoAdapter adapter = pc::VideoAdapter::vga, bool mouse = false) : machine(settingsFor(adapter, mouse)) {
    pc::installStandardPc(machine);
    con = machine.find<pc::Console>();
    // These are linear addresses: segment 0xB000 on the monochrome adapter and 0xB800 on the
    // others, times 16. They match the segments that the layer's geometry reports in the
    // monochrome test.
    base = adapter == pc::VideoAdapter::mda ? 0xB0000 : 0xB8000;
  }
  // Fills every cell with a character and attribute that differ from cell to cell.
  void fillWithPattern() {
    // Each cell's character runs from '!' and repeats every 90 cells. Its attribute is i * 7 mod
    // 256, so cell 1 gets 7 and cell 37 gets 3. A cell that is restored from the wrong place
    // therefore shows up as a changed byte.
    for (std::uint32_t i = 0; i < 80 * 25; ++i) {
      machine.memory().write8(base + 2 * i, static_cast<std::uint8_t>('!' + i % 90));
      machine.memory().write8(base + 2 * i + 1, static_cast<std::uint8_t>(i * 7 % 256));
    }
  }
  // Copies all 4000 bytes (80 * 25 cells, each a character and an attribute), so snapshots can be
  // compared byte for byte.
  std::vector<std::uint8_t> videoMemory() const {
    const std::uint8_t* p = machine.memory().data(base);
    return std::vector<std::uint8_t>(p, p + 80 * 25 * 2);
  }
  // The character is the even byte of a cell and the attribute is the odd byte that follows it.
  std::uint8_t character(int column, int row) const { return machine.memory().read8(base + cell(column, row)); }
  std::uint8_t attribute(int column, int row) const { return machine.memory().read8(base + cell(column, row) + 1); }
  std::string text(int column, int row, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(character(column + i, row));
    return s;
  }

  // Mutable so the const readers can reach the machine's memory.
  mutable pc::Machine machine;
  pc::Console* con = nullptr;
  std::uint32_t base = 0;

 private:
  // For example, column 1, row 1 gives offset 0, and column 80, row 25 gives (24 * 80 + 79) * 2 =
  // 3998, the screen's last character byte.
  static std::uint32_t cell(int column, int row) { return static_cast<std::uint32_t>(((row - 1) * 80 + column - 1) * 2); }
};

TEST(WindowLayer, OpenAndCloseLeaveVideoMemoryAndConsoleStateAsBefore) {
  Screen s;
  s.fillWithPattern();
  // This window, attribute and cursor belong to the caller, and closing the layer's window must
  // bring all three back.
  s.con->window(3, 2, 60, 20);
  s.con->setTextAttribute(0x1E);
  s.con->gotoXY(4, 5);
  const std::vector<std::uint8_t> before = s.videoMemory();
  const pc::bios::CursorState cursorBefore = pc::bios::cursor(s.machine);

  WindowLayer layer(s.machine);
  layer.openClearedWindow(5, 8, 76, 23, " SoundBlaster Pro Mixer Control ", kDoubleLineFrame, 2, 3, true, 127, 127, 127, 7);
  layer.pushButton(59, 10, " [OK] ");
  layer.writeAt(13, 11, "_", 127);
  EXPECT_NE(s.videoMemory(), before);
  EXPECT_EQ(layer.openWindows(), 1);
  // While a window is open, the console's text window is the inside of the frame: 5 + 1 = 6 on the
  // left and 23 - 1 = 22 at the bottom.
  EXPECT_EQ(s.con->textWindow().left, 6);
  EXPECT_EQ(s.con->textWindow().bottom, 22);
  EXPECT_EQ(s.con->textAttribute(), 127);

  layer.closeWindow();
  // The restore also covers the shadow cells, which lie outside the frame.
  EXPECT_EQ(s.videoMemory(), before);
  EXPECT_EQ(layer.openWindows(), 0);
  EXPECT_EQ(s.con->textWindow().left, 3);
  EXPECT_EQ(s.con->textWindow().top, 2);
  EXPECT_EQ(s.con->textWindow().right, 60);
  EXPECT_EQ(s.con->textWindow().bottom, 20);
  EXPECT_EQ(s.con->textAttribute(), 0x1E);
  const pc::bios::CursorState cursorAfter = pc::bios::cursor(s.machine);
  EXPECT_EQ(cursorAfter.column, cursorBefore.column);
  EXPECT_EQ(cursorAfter.row, cursorBefore.row);

  layer.closeWindow();  // an empty stack: nothing happens
  EXPECT_EQ(s.videoMemory(), before);
}

TEST(WindowLayer, TwoWindowsClosedInReverseOrderRestoreTheScreen) {
  Screen s;
  s.fillWithPattern();
  const std::vector<std::uint8_t> before = s.videoMemory();
  WindowLayer layer(s.machine);
  layer.setWindowColours(0x4F, 0x4E, 0x4D, 0x08);
  // The second-to-last argument is the style. Style 3 takes its third and fourth arguments as the
  // corner itself, so the inside starts at column 3.
  layer.openWindow(2, 2, 40, 12, "one", kSingleLineFrame, 1, 3, true);
  const std::vector<std::uint8_t> withOne = s.videoMemory();
  layer.openWindow(30, 10, 70, 24, "two", kDoubleHorizontalFrame, 5, 3, true);
  EXPECT_EQ(s.con->textWindow().left, 31);
  layer.closeWindow();
  // Closing the top window gives the console back the first window's inside, not the whole screen.
  EXPECT_EQ(s.videoMemory(), withOne);
  EXPECT_EQ(s.con->textWindow().left, 3);
  layer.closeWindow();
  EXPECT_EQ(s.videoMemory(), before);
  EXPECT_EQ(s.con->textWindow().left, 1);
  EXPECT_EQ(s.con->textWindow().right, 80);
}

TEST(WindowLayer, FrameTitleAndShadowOfTheMixerWindow) {
  Screen s;
  s.fillWithPattern();
  const std::vector<std::uint8_t> before = s.videoMemory();
  auto beforeCharacter = [&](int column, int row) { return before[((row - 1) * 80 + column - 1) * 2]; };
  WindowLayer layer(s.machine);
  // The colours are title, frame, text and shadow, in that order: the frame corners get 0x72, the
  // title 0x71 and the shadow 0x07.
  layer.setWindowColours(0x71, 0x72, 0x73, 0x07);
  layer.openWindow(5, 8, 76, 23, " SoundBlaster Pro Mixer Control ", kDoubleLineFrame, 2, 3, true);

  // The corners and edges of the double-line frame sit on the rectangle's own border cells, not
  // one cell outside it.
  EXPECT_EQ(s.character(5, 8), 0xC9);
  EXPECT_EQ(s.character(76, 8), 0xBB);
  EXPECT_EQ(s.character(5, 23), 0xC8);
  EXPECT_EQ(s.character(76, 23), 0xBC);
  EXPECT_EQ(s.character(6, 8), 0xCD);
  EXPECT_EQ(s.character(5, 15), 0xBA);
  EXPECT_EQ(s.character(76, 15), 0xBA);
  EXPECT_EQ(s.attribute(5, 8), 0x72);
  // Width 72, a 32-character title: column (72 - 32) / 2 + 1 = 21 of the frame.
  EXPECT_EQ(s.text(25, 8, 32), " SoundBlaster Pro Mixer Control ");
  EXPECT_EQ(s.attribute(25, 8), 0x71);
  // The frame line runs right up to the title.
  EXPECT_EQ(s.character(24, 8), 0xCD);
  // The inside is left as it was until the caller clears it.
  EXPECT_EQ(s.character(40, 15), beforeCharacter(40, 15));

  // Shadow: row 24 from column 7 to 78, columns 77 and 78 from row 9 to 23; characters stay.
  for (int column = 1; column <= 80; ++column) {
    // The shadow lies two columns right and one row down: the window spans 5 to 76, so the bottom
    // shadow covers 7 to 78. Outside that span, 0x07 may only appear where the pattern already had
    // it.
    const bool shaded = column >= 7 && column <= 78;
    EXPECT_EQ(s.attribute(column, 24) == 0x07, shaded || before[((24 - 1) * 80 + column - 1) * 2 + 1] == 0x07) << column;
    EXPECT_EQ(s.character(column, 24), beforeCharacter(column, 24));
  }
  for (int row = 9; row <= 23; ++row) {
    EXPECT_EQ(s.attribute(77, row), 0x07);
    EXPECT_EQ(s.attribute(78, row), 0x07);
    EXPECT_EQ(s.character(78, row), beforeCharacter(78, row));
  }
  // The shadow starts one row below the top and stops at column 78. So row 8, column 79 and column
  // 6 of row 24 stay unshaded.
  EXPECT_NE(s.attribute(77, 8), 0x07);
  EXPECT_NE(s.attribute(79, 15), 0x07);
  EXPECT_NE(s.attribute(6, 24), 0x07);
}

TEST(WindowLayer, StylesTurnWidthAndHeightIntoTheCorner) {
  struct Case {
    int style;
    int third, fourth;
    int right, bottom;
  };
  // The window is placed at (1, 1) with 13 and 7. Styles 7 and 1 reach column 17 and row 9, style
  // 4 reaches column 14 and row 11, and style 3 uses 13 and 7 as the corner itself.
  for (Case c : {Case{7, 13, 7, 17, 9}, Case{1, 13, 7, 17, 9}, Case{4, 13, 7, 14, 11}, Case{3, 13, 7, 13, 7}}) {
    Screen s;
    WindowLayer layer(s.machine);
    layer.openWindow(1, 1, c.third, c.fourth, "", kSingleLineFrame, 2, c.style, false);
    EXPECT_EQ(s.character(c.right, 1), 0xBF) << c.style;
    EXPECT_EQ(s.character(c.right, c.bottom), 0xD9) << c.style;
    // The text window ends one cell inside the frame's corner.
    EXPECT_EQ(s.con->textWindow().right, c.right - 1) << c.style;
    EXPECT_EQ(s.con->textWindow().bottom, c.bottom - 1) << c.style;
  }
}

// Styles 1, 2, 5 and 6 draw scroll bars and a close box into the frame, only with a mouse.
TEST(WindowLayer, DecorationsOnlyWithAMouseDriver) {
  struct Case {
    int style;
    bool mouse;
    bool horizontalBar;
    bool verticalBar;
  };
  for (Case c : {Case{1, true, true, true}, Case{6, true, true, true}, Case{2, true, false, true}, Case{5, true, false, true},
                 Case{3, true, false, false}, Case{7, true, false, false}, Case{1, false, false, false}}) {
    Screen s(pc::VideoAdapter::vga, c.mouse);
    WindowLayer layer(s.machine);
    layer.setWindowColours(0x1F, 0x1E, 0x17, 0x07);
    // Styles 1, 2 and 7 take a width and height: 20 and 8 give the rectangle (10, 5)-(33, 14).
    const bool sized = c.style == 1 || c.style == 2 || c.style == 7;
    layer.openWindow(10, 5, sized ? 20 : 33, sized ? 8 : 14, "", kSingleLineFrame, 2, c.style, false);
    const bool box = c.horizontalBar || c.verticalBar;
    // The close box takes the top frame's first three inside cells whenever either bar is drawn.
    // Otherwise those cells keep the plain frame line.
    EXPECT_EQ(s.text(11, 5, 3), box ? "[\xFE]" : "\xC4\xC4\xC4") << c.style << c.mouse;
    // The bottom frame at row 14 holds the horizontal bar: its two ends at columns 11 and 32, the
    // first and last inside columns, and its track at column 20.
    EXPECT_EQ(s.character(11, 14), c.horizontalBar ? 0x11 : 0xC4) << c.style << c.mouse;
    EXPECT_EQ(s.character(20, 14), c.horizontalBar ? 0xB1 : 0xC4) << c.style << c.mouse;
    EXPECT_EQ(s.character(32, 14), c.horizontalBar ? 0x10 : 0xC4) << c.style << c.mouse;
    // The right frame at column 33 holds the vertical bar: its ends at rows 6 and 13, just inside
    // the corners, and its track at row 9.
    EXPECT_EQ(s.character(33, 6), c.verticalBar ? 0x1E : 0xB3) << c.style << c.mouse;
    EXPECT_EQ(s.character(33, 9), c.verticalBar ? 0xB1 : 0xB3) << c.style << c.mouse;
    EXPECT_EQ(s.character(33, 13), c.verticalBar ? 0x1F : 0xB3) << c.style << c.mouse;
    if (box) {
      // The close box's middle cell gets the second colour passed to setWindowColours.
      EXPECT_EQ(s.attribute(12, 5), 0x1E);
    }
  }
}

TEST(WindowLayer, TitlePlacements) {
  struct Case {
    int placement;
    int column;  // of the screen, window at column 11, width 36
    int row;
  };
  // Width 36, title "abcd": left 36 / 9 + 1 = 5, centred 17, right 36 - 4 - 4 = 28.
  for (Case c : {Case{1, 15, 3}, Case{2, 27, 3}, Case{3, 38, 3}, Case{4, 15, 12}, Case{5, 27, 12}, Case{6, 38, 12}}) {
    Screen s;
    WindowLayer layer(s.machine);
    layer.openWindow(11, 3, 46, 12, "abcd", kSingleLineFrame, c.placement, 3, false);
    // The title lands at screen column 11 + n - 1, giving 15, 27 and 38. Placements 1 to 3 use the
    // top row and 4 to 6 the bottom row.
    EXPECT_EQ(s.text(c.column, c.row, 4), "abcd") << c.placement;
  }
  // A title longer than the frame is cut to the frame's inside.
  Screen s;
  WindowLayer layer(s.machine);
  // A frame from column 11 to 16 leaves the four inside columns 12 to 15 for the title.
  layer.openWindow(11, 3, 16, 6, "a long title", kSingleLineFrame, 2, 3, false);
  EXPECT_EQ(s.character(11, 3), 0xDA);
  EXPECT_EQ(s.text(12, 3, 4), "a lo");
  EXPECT_EQ(s.character(16, 3), 0xBF);
}

TEST(WindowLayer, PushButtonWithItsShadow) {
  Screen s;
  WindowLayer layer(s.machine);
  layer.openClearedWindow(5, 8, 76, 23, "", kDoubleLineFrame, 2, 3, true, 127, 127, 0x17, 7);
  // The arguments are the button colour and the button shadow's colour.
  layer.setButtonColours(79, 0x0C);
  layer.pushButton(59, 10, " [OK] ");
  // Button coordinates are relative to the text window: 59 + 6 - 1 = 64 and 10 + 9 - 1 = 18. The
  // label is padded with one space on each side, so six characters take eight cells.
  EXPECT_EQ(s.text(64, 18, 8), "  [OK]  ");
  for (int column = 64; column <= 71; ++column) EXPECT_EQ(s.attribute(column, 18), 79);
  // Shadow: the text attribute's background with the button shadow's foreground.
  EXPECT_EQ(s.character(72, 18), 0xDC);
  // 0x1C combines the text attribute 0x17's background 1 with the button shadow's foreground C.
  EXPECT_EQ(s.attribute(72, 18), 0x1C);
  // The bottom shadow starts one column right of the button and ends under the right shadow, so
  // columns 64 and 73 keep the cleared inside.
  EXPECT_EQ(s.character(64, 19), ' ');
  for (int column = 65; column <= 72; ++column) {
    EXPECT_EQ(s.character(column, 19), 0xDF);
    EXPECT_EQ(s.attribute(column, 19), 0x1C);
  }
  EXPECT_EQ(s.character(73, 19), ' ');
  // Drawing a button leaves the console's text attribute as the window set it.
  EXPECT_EQ(s.con->textAttribute(), 0x17);
}

TEST(WindowLayer, HotKeyLetterInTheHotKeyColourAndTheMarkNotShown) {
  Screen s;
  WindowLayer layer(s.machine);
  layer.setColours(0x70707000, 0x2F0E4C00);
  // The second group packs the button, button shadow and hot-key colours into its top three bytes,
  // from the highest byte down.
  EXPECT_EQ(layer.buttonColour(), 0x2F);
  EXPECT_EQ(layer.buttonShadowColour(), 0x0E);
  EXPECT_EQ(layer.hotKeyColour(), 0x4C);
  layer.pushButton(10, 5, "~OK");
  // The tilde marks the letter after it as the hot key and takes no cell. The label still gets one
  // space of padding on each side.
  EXPECT_EQ(s.text(10, 5, 4), " OK ");
  EXPECT_EQ(s.attribute(10, 5), 0x2F);
  EXPECT_EQ(s.attribute(11, 5), 0x4C);
  EXPECT_EQ(s.attribute(12, 5), 0x2F);
  // The button takes columns 10 to 13. Its shadow is at column 14 of the same row and at columns
  // 11 to 14 of the row below.
  EXPECT_EQ(s.character(14, 5), 0xDC);
  EXPECT_EQ(s.character(14, 6), 0xDF);
  EXPECT_EQ(s.character(15, 6), ' ');
  // A group of zero leaves its colours alone.
  layer.setColours(0, 0x11223300);
  // These values are still 0x70 and 0x00 from the first group of the earlier call.
  EXPECT_EQ(layer.titleColour(), 0x70);
  EXPECT_EQ(layer.shadowColour(), 0x00);
}

TEST(WindowLayer, WithoutVgaColoursLoseTheBrightBackground) {
  struct Case {
    pc::VideoAdapter adapter;
    std::uint8_t stored;
  };
  for (Case c : {Case{pc::VideoAdapter::vga, 0xCF}, Case{pc::VideoAdapter::ega, 0x4F}, Case{pc::VideoAdapter::cga, 0x4F},
                 Case{pc::VideoAdapter::mda, 0x4F}}) {
    Screen s(c.adapter);
    WindowLayer layer(s.machine);
    layer.setWindowColours(0xCF, 0xCF, 0xCF, 0xCF);
    layer.setButtonColours(0xCF, 0xCF);
    // Without a VGA, every stored colour loses bit 7: 0xCF is kept as 0x4F.
    EXPECT_EQ(layer.titleColour(), c.stored);
    EXPECT_EQ(layer.shadowColour(), c.stored);
    EXPECT_EQ(layer.buttonColour(), c.stored);
    EXPECT_EQ(layer.buttonShadowColour(), c.stored);
    // The background and foreground are combined as C * 16 + F = 0xCF, which is then cut down the
    // same way before it is written.
    layer.setAttributes(1, 1, 0x0C, 0x0F, 3, false);
    EXPECT_EQ(s.attribute(1, 1), c.stored);
  }
}

TEST(WindowLayer, MonochromeScreenMakesWritesReverseOrNormal) {
  Screen mono(pc::VideoAdapter::mda);
  WindowLayer layer(mono.machine);
  // On the monochrome adapter, the geometry reports segment 0xB000.
  EXPECT_EQ(layer.geometry().segment, 0xB000);
  EXPECT_TRUE(layer.geometry().monochrome());
  layer.writeAt(10, 3, "ab", 127);  // bit 3 set: low bits cleared
  layer.writeAt(10, 4, "cd", 116);  // bit 3 clear: low bits set
  EXPECT_EQ(mono.text(10, 3, 2), "ab");
  // 127 is 0x7F and is written as 0x70, while 116 is 0x74 and is written as 0x7F.
  EXPECT_EQ(mono.attribute(11, 3), 0x70);
  EXPECT_EQ(mono.attribute(10, 4), 0x7F);

  Screen colour;
  WindowLayer colourLayer(colour.machine);
  EXPECT_EQ(colourLayer.geometry().segment, 0xB800);
  EXPECT_EQ(colourLayer.geometry().charactersPerRow, 80);
  EXPECT_EQ(colourLayer.geometry().rows, 25);
  // On a colour screen, the same attributes are written unchanged.
  colourLayer.writeAt(10, 3, "ab", 127);
  colourLayer.writeAt(10, 4, "cd", 116);
  EXPECT_EQ(colour.attribute(10, 3), 127);
  EXPECT_EQ(colour.attribute(10, 4), 116);
}

TEST(WindowLayer, WritesInsideTheTextWindow) {
  Screen s;
  WindowLayer layer(s.machine);
  layer.setWindowColours(0x1F, 0x1F, 0x1E, 0x07);
  layer.openWindow(10, 5, 20, 9, "", kSingleLineFrame, 2, 3, false);
  // Window-relative coordinates: 11 + 7 - 1 = 17 and 6 + 2 - 1 = 7. Only three letters fit before
  // the frame at column 20.
  layer.writeInWindow(7, 2, "abcdefgh", 0x2A);  // the inside is columns 11 to 19
  EXPECT_EQ(s.text(17, 7, 3), "abc");
  EXPECT_EQ(s.character(20, 7), 0xB3);
  EXPECT_EQ(s.attribute(17, 7), 0x2A);
  // Starts at column 11 of row 6 + 3 - 1 = 8 and writes four cells. Column 15 keeps the blank
  // screen, since the window was not cleared.
  layer.fillInWindow(1, 3, 4, '*', 0x3B);
  EXPECT_EQ(s.text(11, 8, 5), "**** ");
  EXPECT_EQ(s.attribute(14, 8), 0x3B);
  // Uses screen coordinates outside the window and the third colour given to setWindowColours.
  layer.writeAtWithTextAttribute(40, 1, "xy");
  EXPECT_EQ(s.attribute(41, 1), 0x1E);
  // The last argument true makes the position window-relative: column 12 of row 6, three cells
  // with attribute 0x5A.
  layer.setAttributes(2, 1, 0x05, 0x0A, 3, true);
  EXPECT_EQ(s.attribute(12, 6), 0x5A);
  EXPECT_EQ(s.attribute(14, 6), 0x5A);
  EXPECT_NE(s.attribute(15, 6), 0x5A);
  // No cell right of column 80 changes: the row below stays as it was.
  const std::uint8_t below = s.attribute(1, 21);
  // With screen coordinates, ten cells from column 78 stop at column 80 instead of running into
  // row 21.
  layer.setAttributes(78, 20, 0x01, 0x02, 10, false);
  EXPECT_EQ(s.attribute(80, 20), 0x12);
  EXPECT_EQ(s.attribute(1, 21), below);
}

}  // namespace
}  // namespace console
