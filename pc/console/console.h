// The console unit the programs use, as a DOS compiler's console library offers it: text output
// with the current attribute inside the current text window (wrapping and scrolling there),
// cursor positions counted from 1 within the window, clearing, key input over the BIOS
// keyboard service, and delay and tone. It writes video memory itself, as such a library does,
// and hands its text with the attribute to the host's text stream.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "pc/devices/text_video.h"
#include "pc/machine.h"

namespace pc {

class Console final : public Component {
 public:
  // The text window, in 1-based screen coordinates.
  struct Window {
    int left = 1;
    int top = 1;
    int right = TextVideo::kColumns;
    int bottom = TextVideo::kRows;
  };

  Console(Machine& machine, TextVideo& video);

  // --- Output. '\r' goes to the window's left edge, '\n' one line down (scrolling the window at
  // its bottom), '\b' one column left within the window, '\a' only goes to the host.
  void write(std::string_view text);
  void writeChar(char character) { write(std::string_view(&character, 1)); }
  // The text, then CR LF.
  void writeLine(std::string_view text = {});

  // --- Cursor, 1-based within the text window; positions outside the window are ignored.
  void gotoXY(int x, int y);
  int whereX() const;
  int whereY() const;

  // --- Clearing with the text attribute.
  void clearScreen();    // the whole window; the cursor goes to (1, 1)
  void clearEndOfLine(); // from the cursor to the window's right edge
  void insertLine();     // at the cursor's row, the rows below move down
  void deleteLine();     // the cursor's row; the rows below move up

  // --- Attribute: foreground in bits 0-3, background in 4-6, blink in 7.
  std::uint8_t textAttribute() const { return state().attribute; }
  void setTextAttribute(std::uint8_t attribute) { state().attribute = attribute; }
  void textColor(std::uint8_t colour);       // 0-15, +128 for blink
  void textBackground(std::uint8_t colour);  // 0-7

  // --- Window: ignored unless 1 <= x1 <= x2 <= 80 and 1 <= y1 <= y2 <= 25; moves the cursor to (1, 1).
  void window(int x1, int y1, int x2, int y2);
  Window textWindow() const { return state().window; }

  // --- Programs. `source` names the running program (DOS gives its PSP); each program starts
  // with a full-screen window, attribute 7 and nothing pending.
  void setProgramSource(std::function<std::uint16_t()> source);
  void forgetProgram(std::uint16_t program);

  // --- Keys (int 16h). readKey returns the character, or 0 and then the scan code on the
  // next call for keys without one (arrows, function keys).
  bool keyPressed();
  std::uint8_t readKey();

  // --- Time and tone.
  void delay(int milliseconds);
  void sound(int hz);  // PIT channel 2 square wave on the speaker
  void noSound();

 private:
  int cursorColumn() const;  // 0-based screen column
  int cursorRow() const;
  void placeCursor(int column, int row);
  void lineFeed(int& row);
  CellRect windowCells() const;

  // What a program's console library keeps: each program has its own, so a pop-up and the
  // program under it do not share a text window or a pending second key code.
  struct State {
    Window window;
    std::uint8_t attribute = 0x07;
    std::uint8_t pendingScanCode = 0;
    bool scanCodePending = false;
  };
  State& state() const;

  Machine& machine_;
  TextVideo& video_;
  std::function<std::uint16_t()> programSource_;
  mutable std::map<std::uint16_t, State> states_;
};

}  // namespace pc
