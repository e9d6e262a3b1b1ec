// Turns the bytes a terminal sends for key presses (characters, control characters, escape
// sequences of xterm, VT220 and the Linux console) into chords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"

namespace host {

class TerminalKeyParser {
 public:
  // Complete keys among the bytes so far; an incomplete sequence waits for more bytes.
  std::vector<Chord> feed(std::string_view bytes);
  // No more bytes came for a while: a waiting Esc is the Esc key itself.
  std::vector<Chord> timeout();
  bool waiting() const { return !buffer_.empty(); }

 private:
  // Parses one key at the front of the buffer; returns the bytes used, 0 when incomplete.
  std::size_t parseOne(std::vector<Chord>& out, bool final);
  std::string buffer_;
};

}  // namespace host
