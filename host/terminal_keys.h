// Turns the bytes a terminal sends for key presses (characters, control characters, escape
// sequences of xterm, VT220 and the Linux console) into chords, and its mouse reports (xterm's
// SGR form, ESC [ < button ; column ; row M or m) into mouse events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "host/mouse_input.h"

namespace host {

// A mouse report: a button went down or up, or the mouse moved, over a 0-based cell.
struct TerminalMouseEvent {
  enum class Kind { press, release, motion };
  Kind kind = Kind::motion;
  int column = 0;
  int row = 0;
  // The button pressed or released (mouseButton bits); for motion, the buttons the terminal
  // says are held (0: none).
  std::uint8_t buttons = 0;
  friend bool operator==(const TerminalMouseEvent&, const TerminalMouseEvent&) = default;
};

class TerminalKeyParser {
 public:
  // The mouse reports among the bytes fed so far, in order; taking them empties the list.
  std::vector<TerminalMouseEvent> takeMouseEvents() { return std::move(mouse_); }
  // Complete keys among the bytes so far; an incomplete sequence waits for more bytes.
  std::vector<Chord> feed(std::string_view bytes);
  // No more bytes came for a while: a waiting Esc is the Esc key itself.
  std::vector<Chord> timeout();
  bool waiting() const { return !buffer_.empty(); }

 private:
  // Parses one key at the front of the buffer; returns the bytes used, 0 when incomplete.
  std::size_t parseOne(std::vector<Chord>& out, bool final);
  void parseMouse(std::string_view parameters, char final);
  std::string buffer_;
  std::vector<TerminalMouseEvent> mouse_;
};

}  // namespace host
