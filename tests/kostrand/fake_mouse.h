// A stand-in int 33h driver for panel tests: the pointer is where the test puts it, and
// releases are counted per button until function 6 reports and clears them.
#pragma once

#include <array>

#include "pc/machine.h"

namespace kostrand::test {

class FakeMouse {
 public:
  explicit FakeMouse(pc::Machine& machine) : machine_(machine) {
    handler_ = machine.registerHandler([this](pc::Registers& r) { onCall(r); });
    machine.setVector(0x33, handler_);
  }
  ~FakeMouse() { machine_.releaseHandler(handler_); }

  // Puts the pointer on a text cell (counted from 1).
  void moveTo(int column, int row) {
    x_ = static_cast<std::uint16_t>((column - 1) * 8 + 3);
    y_ = static_cast<std::uint16_t>((row - 1) * 8 + 5);
  }
  void release(int button) { ++releases_[button]; }

  int shows = 0;
  int hides = 0;
  int calls = 0;
  std::uint16_t putX = 0xFFFF, putY = 0xFFFF;

 private:
  void onCall(pc::Registers& r) {
    ++calls;
    switch (r.ax) {
      case 1: ++shows; return;
      case 2: ++hides; return;
      case 3:
        r.bx = 0;
        r.cx = x_;
        r.dx = y_;
        return;
      case 4:
        putX = x_ = r.cx;
        putY = y_ = r.dx;
        return;
      case 6: {
        const std::uint16_t button = r.bx;
        r.ax = 0;
        r.bx = button < 3 ? releases_[button] : 0;
        if (button < 3) releases_[button] = 0;
        return;
      }
      default: return;
    }
  }

  pc::Machine& machine_;
  pc::FarPtr handler_;
  std::uint16_t x_ = 0, y_ = 0;
  std::array<std::uint16_t, 3> releases_{};
};

}  // namespace kostrand::test
