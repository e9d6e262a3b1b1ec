// The colour-code writer.
#include "sorvante/colour_write.h"

#include <algorithm>

#include "console/number_text.h"
#include "pc/console/console.h"

namespace sorvante {

namespace {

// A marker missing from the rest of the text counts as this far away.
constexpr std::size_t kNoMarker = 400;

std::size_t markerAt(std::string_view text, char marker) {
  std::size_t at = text.find(marker);
  return at == std::string_view::npos ? kNoMarker : at;
}

// "0"-"9" and "A"-"F" (also in lower case); -1 for any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string expandEscapes(std::string_view text) {
  std::string out(text.substr(0, console::kMaxTextLength));
  static constexpr std::pair<std::string_view, std::string_view> kPasses[] = {{"\\n", "\r\n"}, {"\\a", "\a"}, {"\\t", "\t"}, {"\\\\", "\\"}};
  for (const auto& [find, replacement] : kPasses)
    while (console::replaceFirst(out, find, replacement)) {
    }
  return out;
}

void ColourWriter::ColourWrite(int column, int row, std::string_view text) {
  if (quiet_) return;
  std::string rest = expandEscapes(text);
  console_.gotoXY(column, row);
  for (;;) {
    const std::size_t bar = markerAt(rest, '|'), caret = markerAt(rest, '^');
    if (bar == kNoMarker && caret == kNoMarker) {
      console_.write(rest);
      return;
    }
    const std::size_t at = std::min(bar, caret);
    const int digit = at + 1 < rest.size() ? hexDigit(rest[at + 1]) : -1;
    if (digit < 0) {
      // A marker at the very end or before a character that is no digit is plain text.
      console_.write(std::string_view(rest).substr(0, at + 1));
      rest.erase(0, at + 1);
      continue;
    }
    console_.write(std::string_view(rest).substr(0, at));
    const std::uint8_t attribute = console_.textAttribute();
    console_.setTextAttribute(at == bar ? static_cast<std::uint8_t>((attribute & 0xF0) | digit)
                                        : static_cast<std::uint8_t>((attribute & 0x0F) | (digit << 4)));
    rest.erase(0, at + 2);
  }
}

void ColourWriter::write(std::string_view text) { ColourWrite(console_.whereX(), console_.whereY(), text); }

}  // namespace sorvante
