// Drawing and taking away the text-mode mouse pointer.
#include "pc/mouse/text_pointer.h"

namespace pc {

// Packs the cell into the word the masks work on, with the character in the low byte and the
// attribute in the high byte; putWord splits it back the same way.
std::uint16_t TextPointer::cellWord() const {
  ScreenCell cell = video_.cell(column_, row_, page_);
  return static_cast<std::uint16_t>(cell.character | (cell.attribute << 8));
}

void TextPointer::putWord(std::uint16_t word) {
  video_.putCell(column_, row_, ScreenCell{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}, page_);
}

void TextPointer::setMasks(std::uint16_t screenMask, std::uint16_t cursorMask) {
  // erase() clears drawn_, so the earlier state is kept here to know whether to redraw the pointer
  // with the new masks over the restored cell.
  bool wasDrawn = drawn_;
  if (wasDrawn) erase();
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
  if (wasDrawn) drawHere();
}

void TextPointer::drawHere() {
  saved_ = cellWord();
  // With the default masks, a cell word of 0x1F41 becomes (0x1F41 & 0x77FF) ^ 0x7700 = 0x1741 ^
  // 0x7700 = 0x6041: the character is kept and the attribute is changed.
  image_ = static_cast<std::uint16_t>((saved_ & screenMask_) ^ cursorMask_);
  putWord(image_);
  drawn_ = true;
}

void TextPointer::drawAt(int column, int row, std::uint8_t page) {
  // When the pointer is already drawn on the same cell, it is only refreshed, so an unchanged cell
  // is not written again.
  if (drawn_ && column == column_ && row == row_ && page == page_) {
    refresh();
    return;
  }
  erase();
  column_ = column;
  row_ = row;
  page_ = page;
  drawHere();
}

void TextPointer::erase() {
  if (!drawn_) return;
  drawn_ = false;
  // The saved word is put back only while the cell still shows the pointer's image; otherwise the
  // program's own write stays.
  if (cellWord() == image_) putWord(saved_);
}

void TextPointer::refresh() {
  // A cell that no longer shows image_ was written by the program, so drawHere saves those new
  // contents and draws the pointer over them.
  if (drawn_ && cellWord() != image_) drawHere();
}

}  // namespace pc
