// Inline wrappers over the BIOS software interrupts (int 10h video, int 16h keyboard) and the
// BIOS data area, the way a DOS C library offers them. Every call goes through the vector
// table, so a resident program that hooks int 10h or 16h sees it.
#pragma once

#include <cstdint>

#include "pc/address_space.h"
#include "pc/machine.h"

namespace pc::bios {

// --- Keyboard (int 16h). Key codes are scan code x 256 + character.

// AH=01h: true when a key is waiting; an empty check lets virtual time run to the next event.
inline bool keyPressed(Machine& m) {
  Registers r;
  r.ax = 0x0100;
  m.interrupt(0x16, r);
  return !r.zero();
}
// AH=00h: waits for a key and takes it.
inline std::uint16_t readKey(Machine& m) {
  Registers r;
  r.ax = 0x0000;
  m.interrupt(0x16, r);
  return r.ax;
}
// AH=10h: the same with the enhanced keyboard's codes (F11, F12, grey keys marked 0xE0).
inline std::uint16_t readExtendedKey(Machine& m) {
  Registers r;
  r.ax = 0x1000;
  m.interrupt(0x16, r);
  return r.ax;
}
// AH=02h: the shift flags byte (0040:0017).
inline std::uint8_t shiftFlags(Machine& m) {
  Registers r;
  r.ax = 0x0200;
  m.interrupt(0x16, r);
  return r.al();
}
// AH=05h: puts a key code into the buffer; false when it is full.
inline bool storeKey(Machine& m, std::uint16_t code) {
  Registers r;
  r.ax = 0x0500;
  r.cx = code;
  m.interrupt(0x16, r);
  return r.al() == 0;
}
// What the BIOS data area says without a call: head differs from tail.
inline bool keyInBuffer(Machine& m) {
  return m.memory().read16(bda::kKeyboardHead) != m.memory().read16(bda::kKeyboardTail);
}

// --- Timer.
inline std::uint32_t tickCount(Machine& m) { return m.memory().read32(bda::kTickCount); }

// --- Video (int 10h).

struct VideoMode {
  std::uint8_t mode = 0;
  std::uint8_t columns = 0;
  std::uint8_t page = 0;
};

// AH=00h: sets a text mode (2, 3 or 7) and clears the screen.
inline void setVideoMode(Machine& m, std::uint8_t mode) {
  Registers r;
  r.ax = mode;
  m.interrupt(0x10, r);
}
// AH=0Fh
inline VideoMode videoMode(Machine& m) {
  Registers r;
  r.ax = 0x0F00;
  m.interrupt(0x10, r);
  return VideoMode{r.al(), r.ah(), r.bh()};
}
// AH=01h: start line in the high byte, end line in the low byte; bit 13 hides the cursor.
inline void setCursorShape(Machine& m, std::uint16_t shape) {
  Registers r;
  r.ax = 0x0100;
  r.cx = shape;
  m.interrupt(0x10, r);
}
// AH=02h: 0-based column and row.
inline void setCursorPosition(Machine& m, std::uint8_t column, std::uint8_t row, std::uint8_t page = 0) {
  Registers r;
  r.ax = 0x0200;
  r.setBh(page);
  r.setDh(row);
  r.setDl(column);
  m.interrupt(0x10, r);
}

struct CursorState {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::uint16_t shape = 0;
};

// AH=03h
inline CursorState cursor(Machine& m, std::uint8_t page = 0) {
  Registers r;
  r.ax = 0x0300;
  r.setBh(page);
  m.interrupt(0x10, r);
  return CursorState{r.dl(), r.dh(), r.cx};
}
// AH=05h
inline void setActivePage(Machine& m, std::uint8_t page) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x0500 | page);
  m.interrupt(0x10, r);
}
// AH=06h (up) / 07h (down): scrolls the window by `lines` (0 clears it), filling with `attribute`.
inline void scrollWindow(Machine& m, bool up, std::uint8_t lines, std::uint8_t attribute, std::uint8_t left, std::uint8_t top,
                         std::uint8_t right, std::uint8_t bottom) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(((up ? 0x06 : 0x07) << 8) | lines);
  r.setBh(attribute);
  r.setCh(top);
  r.setCl(left);
  r.setDh(bottom);
  r.setDl(right);
  m.interrupt(0x10, r);
}
// AH=08h: character in the low byte, attribute in the high byte.
inline std::uint16_t readCharacterAndAttribute(Machine& m, std::uint8_t page = 0) {
  Registers r;
  r.ax = 0x0800;
  r.setBh(page);
  m.interrupt(0x10, r);
  return r.ax;
}
// AH=09h: `count` copies at the cursor, which does not move.
inline void writeCharacterAndAttribute(Machine& m, std::uint8_t character, std::uint8_t attribute, std::uint16_t count = 1,
                                       std::uint8_t page = 0) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x0900 | character);
  r.setBh(page);
  r.setBl(attribute);
  r.cx = count;
  m.interrupt(0x10, r);
}
// AH=0Eh
inline void teletype(Machine& m, std::uint8_t character) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x0E00 | character);
  m.interrupt(0x10, r);
}
// AX=1130h, BH=0: rows on the screen (DL + 1), or 0 where the adapter has no such call.
inline int fontRows(Machine& m) {
  Registers r;
  r.ax = 0x1130;
  r.dx = 0;
  m.interrupt(0x10, r);
  return r.dl() ? r.dl() + 1 : 0;
}
// AH=12h, BL=10h: true on an EGA or better (BL changes).
inline bool hasEga(Machine& m) {
  Registers r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  m.interrupt(0x10, r);
  return r.bl() != 0x10;
}
// AX=1A00h: the active display code (7 VGA mono, 8 VGA colour), or 0 without a VGA BIOS.
inline std::uint8_t displayCombination(Machine& m) {
  Registers r;
  r.ax = 0x1A00;
  m.interrupt(0x10, r);
  return r.al() == 0x1A ? r.bl() : 0;
}

}  // namespace pc::bios
