// ASCII to US-layout key strokes.
#include "pc/devices/us_layout.h"

#include <string_view>

namespace pc {

namespace {
// Row by row, the characters of each key from scan code 0x02 on, unshifted and shifted;
// a blank stands for a position without a printable character.
constexpr std::string_view kPlain = "1234567890-=  qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
constexpr std::string_view kShifted = "!@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";
constexpr std::uint8_t kFirstScanCode = 0x02;
}  // namespace

std::optional<KeyStroke> keyStrokeFor(char character) {
  switch (character) {
    case ' ': return KeyStroke{scan::kSpace};
    case '\r':
    case '\n': return KeyStroke{scan::kEnter};
    case '\t': return KeyStroke{scan::kTab};
    case '\b': return KeyStroke{scan::kBackspace};
    case 27: return KeyStroke{scan::kEscape};
    default: break;
  }
  if (character >= 1 && character <= 26) {
    auto letter = keyStrokeFor(static_cast<char>('a' + character - 1));
    return KeyStroke{letter->scanCode, false, true};
  }
  if (auto at = kPlain.find(character); at != std::string_view::npos && character != ' ')
    return KeyStroke{static_cast<std::uint8_t>(kFirstScanCode + at)};
  if (auto at = kShifted.find(character); at != std::string_view::npos && character != ' ')
    return KeyStroke{static_cast<std::uint8_t>(kFirstScanCode + at), true};
  return std::nullopt;
}

}  // namespace pc
