// Framed, titled text windows with a drop shadow, drawn straight into text video memory over
// whatever is on the screen and taken away again with the screen restored; windows form a
// stack (the last opened is the first closed). Opening a window makes its inside the console's
// text window; closing it puts the previous text window, cursor and text attribute back.
// Also: writes at absolute or window positions, attribute runs and push buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame_sets.h"
#include "console/screen_geometry.h"
#include "pc/console/console.h"

namespace pc {
class Machine;
}

namespace console {

class WindowLayer {
 public:
  // Reads the screen geometry (see initialise).
  explicit WindowLayer(pc::Machine& machine);

  // Reads the video mode, its memory, the row width and the screen size; empties the window
  // stack and clears every colour slot. The geometry is kept: a program that changes the
  // video mode while windows are open gets wrong restores.
  void initialise();

  // --- Colours. Without a VGA every colour given is cut to its low seven bits (no bright
  // backgrounds), and a background given on its own to 0-7.
  void setWindowColours(std::uint8_t title, std::uint8_t frame, std::uint8_t text, std::uint8_t shadow);
  void setButtonColours(std::uint8_t button, std::uint8_t buttonShadow);
  // Groups packed from the top byte down, each applied only when its number is not 0: the
  // window colours (title, frame, text, shadow) and the button colours (button, button shadow,
  // hot key; the low byte is unused).
  void setColours(std::uint32_t windowColours, std::uint32_t buttonColours);

  // --- Windows. The third and fourth numbers are the bottom-right corner or the width and
  // height, as `style` says (1-8); `titlePlacement` 1-3 puts the title on the top row (left,
  // centred, right), 4-6 on the bottom row; any other number centres it on the top row.
  void openWindow(int x1, int y1, int x2OrWidth, int y2OrHeight, std::string_view title, const FrameSet& frame,
                  int titlePlacement, int style, bool shadow);
  // Sets the four window colours, opens the window and clears its inside with the text colour.
  void openClearedWindow(int x1, int y1, int x2OrWidth, int y2OrHeight, std::string_view title, const FrameSet& frame,
                         int titlePlacement, int style, bool shadow, std::uint8_t titleColour, std::uint8_t frameColour,
                         std::uint8_t textColour, std::uint8_t shadowColour);
  // Takes the top window away and restores what was under it; nothing when none is open.
  void closeWindow();
  int openWindows() const { return static_cast<int>(stack_.size()); }

  // --- Writing. Absolute positions assume 80 characters per row whatever the mode; on a
  // monochrome screen the attribute becomes reverse (bit 3 set: low four bits cleared) or
  // normal (else: low four bits set).
  void writeAt(int column, int row, std::string_view text, std::uint8_t attribute);
  void writeAtWithTextAttribute(int column, int row, std::string_view text);
  // Counted from the text window's top-left corner; the text ends at the window's right edge
  // at the latest.
  void writeInWindow(int column, int row, std::string_view text, std::uint8_t attribute);
  void fillInWindow(int column, int row, int count, std::uint8_t character, std::uint8_t attribute);
  // Gives `count` cells the attribute foreground + background x 16, characters unchanged; no
  // cell right of column 80 is touched.
  void setAttributes(int column, int row, std::uint8_t background, std::uint8_t foreground, int count, bool relative);

  // A push button at (column, row) of the text window: the label between blanks in the button
  // colour ("~" marks the next character as the hot key, shown in the hot-key colour), with a
  // half-block shadow one row below and one column right.
  void pushButton(int column, int row, std::string_view label);

  const ScreenGeometry& geometry() const { return geometry_; }
  std::uint8_t titleColour() const { return titleColour_; }
  std::uint8_t frameColour() const { return frameColour_; }
  std::uint8_t textColour() const { return textColour_; }
  std::uint8_t shadowColour() const { return shadowColour_; }
  std::uint8_t buttonColour() const { return buttonColour_; }
  std::uint8_t buttonShadowColour() const { return buttonShadowColour_; }
  std::uint8_t hotKeyColour() const { return hotKeyColour_; }

 private:
  struct ShadowCell {
    std::uint32_t address = 0;
    std::uint8_t attribute = 0;
  };
  struct WindowRecord {
    pc::Console::Window textWindow;
    int cursorColumn = 0;  // 0-based screen position
    int cursorRow = 0;
    std::uint8_t textAttribute = 0;
    std::string title;
    std::uint8_t titleColour = 0;
    std::uint8_t frameColour = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool shadow = false;
    std::vector<ShadowCell> shadowCells;
    std::vector<std::uint8_t> screen;  // width x height cells, character then attribute
  };

  std::uint8_t colour(std::uint8_t value) const;
  // The video memory address of cell (column, row), counted from 1, for rows of `perRow`
  // characters; false when the cell lies outside the screen's memory.
  bool cellAddress(int column, int row, int perRow, std::uint32_t& address) const;
  void putCell(int column, int row, int perRow, std::uint8_t character, std::uint8_t attribute);
  // Consecutive cells from (column, row), clipped to the screen's memory.
  void putRun(int column, int row, int perRow, std::string_view text, std::uint8_t attribute);
  void putAttribute(int column, int row, int perRow, std::uint8_t attribute);
  void drawFrame(const WindowRecord& w, const FrameSet& frame, int titlePlacement);
  void drawDecoration(const WindowRecord& w, int style);
  pc::Console* console() const;

  pc::Machine& machine_;
  ScreenGeometry geometry_;
  std::uint8_t titleColour_ = 0;
  std::uint8_t frameColour_ = 0;
  std::uint8_t textColour_ = 0;
  std::uint8_t shadowColour_ = 0;
  std::uint8_t buttonColour_ = 0;
  std::uint8_t buttonShadowColour_ = 0;
  std::uint8_t hotKeyColour_ = 0;
  std::vector<WindowRecord> stack_;
};

}  // namespace console
