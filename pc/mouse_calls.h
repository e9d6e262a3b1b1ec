// Inline wrappers over the mouse driver's int 33h, the way a DOS C library's mouse unit offers
// them. Positions are the driver's: text-mode pixels, 8 per character cell (column c, counted
// from 0, is x = 8 c). Buttons: 0 left, 1 right, 2 middle; bit masks 1, 2, 4.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc::mouse {

// True when the int 33h vector leads to a handler: its first byte is not a bare iret (0xCF),
// which is what an empty vector holds.
inline bool driverPresent(Machine& m) {
  FarPtr handler = m.vector(0x33);
  return m.memory().read8(handler) != Machine::kIretOpcode;
}

struct ResetResult {
  bool installed = false;
  std::uint16_t buttons = 0;
};
// AX=00h: resets the driver (pointer hidden, centred, counters cleared).
inline ResetResult reset(Machine& m) {
  Registers r;
  r.ax = 0x0000;
  m.interrupt(0x33, r);
  return ResetResult{r.ax == 0xFFFF, r.bx};
}
// AX=01h / 02h: show and hide the pointer (hides nest: each hide needs a show).
inline void showPointer(Machine& m) {
  Registers r;
  r.ax = 0x0001;
  m.interrupt(0x33, r);
}
inline void hidePointer(Machine& m) {
  Registers r;
  r.ax = 0x0002;
  m.interrupt(0x33, r);
}

struct State {
  std::uint16_t buttons = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};
// AX=03h: buttons held and position.
inline State position(Machine& m) {
  Registers r;
  r.ax = 0x0003;
  m.interrupt(0x33, r);
  return State{r.bx, r.cx, r.dx};
}
// AX=04h
inline void setPosition(Machine& m, std::uint16_t x, std::uint16_t y) {
  Registers r;
  r.ax = 0x0004;
  r.cx = x;
  r.dx = y;
  m.interrupt(0x33, r);
}

struct ButtonInfo {
  std::uint16_t buttons = 0;  // held now
  std::uint16_t count = 0;    // presses or releases since the last call for that button
  std::uint16_t x = 0;        // where the last one happened
  std::uint16_t y = 0;
};
// AX=05h / 06h: presses or releases of `button` since the last call (which resets the count).
inline ButtonInfo pressInfo(Machine& m, std::uint16_t button) {
  Registers r;
  r.ax = 0x0005;
  r.bx = button;
  m.interrupt(0x33, r);
  return ButtonInfo{r.ax, r.bx, r.cx, r.dx};
}
inline ButtonInfo releaseInfo(Machine& m, std::uint16_t button) {
  Registers r;
  r.ax = 0x0006;
  r.bx = button;
  m.interrupt(0x33, r);
  return ButtonInfo{r.ax, r.bx, r.cx, r.dx};
}
// AX=07h / 08h: the range the pointer may move in.
inline void setHorizontalRange(Machine& m, std::uint16_t minimum, std::uint16_t maximum) {
  Registers r;
  r.ax = 0x0007;
  r.cx = minimum;
  r.dx = maximum;
  m.interrupt(0x33, r);
}
inline void setVerticalRange(Machine& m, std::uint16_t minimum, std::uint16_t maximum) {
  Registers r;
  r.ax = 0x0008;
  r.cx = minimum;
  r.dx = maximum;
  m.interrupt(0x33, r);
}
// AX=0Ah, BX=0: the software text pointer's masks.
inline void setTextPointer(Machine& m, std::uint16_t screenMask, std::uint16_t cursorMask) {
  Registers r;
  r.ax = 0x000A;
  r.bx = 0;
  r.cx = screenMask;
  r.dx = cursorMask;
  m.interrupt(0x33, r);
}

}  // namespace pc::mouse
