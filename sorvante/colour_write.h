// ColourWrite: all of SORVANTE's screen text but its error lines. Escapes "\n", "\a", "\t" and
// "\\" are expanded first; then "|d" sets the foreground and "^d" the background of the text
// attribute to the hexadecimal digit d, for this text and all later output.
#pragma once

#include <string>
#include <string_view>

namespace pc {
class Console;
}

namespace sorvante {

// The four escape passes, in order: "\n" to CR LF, "\a" to the bell, "\t" to a tab, "\\" to "\".
// Each pass replaces the leftmost occurrence and searches again from the start.
std::string expandEscapes(std::string_view text);

class ColourWriter {
 public:
  ColourWriter(pc::Console& console, bool quiet) : console_(console), quiet_(quiet) {}

  // `column` and `row` are 1-based console positions (callers pass the cursor's own).
  void ColourWrite(int column, int row, std::string_view text);
  // ColourWrite at the cursor.
  void write(std::string_view text);

 private:
  pc::Console& console_;
  bool quiet_;
};

}  // namespace sorvante
