// What the machine hands to the host terminal: the console's text stream and screen changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace pc {

// Registered on the machine as a component by the host layer (absent in plain unit tests).
class HostTextOutput : public Component {
 public:
  // Text written by the console unit, in order, with the attribute it was written with.
  // '\n' ends a line; '\r', '\b' and '\a' are passed through.
  virtual void text(std::string_view characters, std::uint8_t attribute) = 0;
  virtual void flush() = 0;
  // A program has drawn on the screen directly (windows, panels): the host may now show the
  // whole text screen. Called by the video memory model on the first direct write.
  virtual void screenTakenOver() = 0;
  // The screen holds again just what the text stream put there (a pop-up closed and restored
  // what was under it): the host may go back to showing the text stream.
  virtual void screenGivenBack() {}
};

}  // namespace pc
