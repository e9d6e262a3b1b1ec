// The mouse driver's text-mode pointer: one screen cell changed in video memory as a driver
// changes it, (cell AND screen mask) XOR cursor mask over the character and attribute word,
// with the cell's own contents given back when the pointer moves on or is hidden.
#pragma once

#include <cstdint>

#include "pc/devices/text_video.h"

namespace pc {

class TextPointer {
 public:
  // The default masks keep the character and invert the attribute's colours (blink and
  // intensity cleared), as the Microsoft driver's default pointer does.
  static constexpr std::uint16_t kDefaultScreenMask = 0x77FF;
  static constexpr std::uint16_t kDefaultCursorMask = 0x7700;

  explicit TextPointer(TextVideo& video) : video_(video) {}

  void setMasks(std::uint16_t screenMask, std::uint16_t cursorMask);
  // Draws the pointer at the 0-based cell (or moves it there when drawn elsewhere).
  void drawAt(int column, int row, std::uint8_t page);
  // Gives the cell back. A cell the program has written over since keeps what it wrote.
  void erase();
  // A program that writes over the pointer's cell (a panel redrawn while the pointer is up)
  // would leave it invisible until it moves: the driver takes the new contents as the cell's
  // and draws the pointer over them again.
  void refresh();

  bool drawn() const { return drawn_; }
  int column() const { return column_; }
  int row() const { return row_; }

 private:
  std::uint16_t cellWord() const;
  void putWord(std::uint16_t word);
  void drawHere();

  TextVideo& video_;
  std::uint16_t screenMask_ = kDefaultScreenMask;
  std::uint16_t cursorMask_ = kDefaultCursorMask;
  bool drawn_ = false;
  int column_ = 0;
  int row_ = 0;
  std::uint8_t page_ = 0;
  std::uint16_t saved_ = 0;  // what the cell held under the pointer
  std::uint16_t image_ = 0;  // what the pointer made of it
};

}  // namespace pc
