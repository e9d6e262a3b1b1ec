// Shared helpers for the virtual PC tests: a standard PC and a few BIOS-level actions.
#pragma once

#include "pc/devices/keyboard_controller.h"
#include "pc/machine.h"
#include "pc/standard_pc.h"

namespace pc::testing {

inline Settings fastSettings() {
  Settings s;
  s.clock = ClockMode::fast;
  return s;
}

// Programs channel 0 the way the players do: mode 3, low then high byte.
inline void programTimer(Machine& m, std::uint16_t divisor) {
  m.out8(0x43, 0x36);
  m.out8(0x40, divisor & 0xFF);
  m.out8(0x40, divisor >> 8);
}

// Runs the machine until every queued scan code has been read by the CPU.
inline void runUntilKeysRead(Machine& m) {
  auto& keyboard = *m.find<KeyboardController>();
  for (int guard = 0; keyboard.pendingBytes() && guard < 10000; ++guard) m.idle();
}

}  // namespace pc::testing
