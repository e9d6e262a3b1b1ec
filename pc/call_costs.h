// What firmware services cost in virtual time: about what they take on a 12 MHz AT with its
// BIOS and a Microsoft-compatible mouse driver. A program that polls the mouse, the keyboard
// or the screen in a loop moves the clock on by these, as it would on a PC, so that in real
// time the machine soon runs ahead of the host clock and sleeps instead of spinning.
#pragma once

#include "pc/virtual_time.h"

namespace pc::cost {

// int 33h: interrupt entry, the driver's dispatch and register save, the function, iret.
inline constexpr Ticks kMouseCall = microseconds(60);
// int 33h functions 0 and 21h: the driver resets its state (and function 0 the mouse itself).
inline constexpr Ticks kMouseReset = milliseconds(2);
// int 16h: a keyboard service that finds what it needs at once.
inline constexpr Ticks kKeyboardCall = microseconds(25);
// int 10h: a video service, plus each cell it writes or moves.
inline constexpr Ticks kVideoCall = microseconds(30);
inline constexpr Ticks kVideoPerCell = microseconds(2);

}  // namespace pc::cost
