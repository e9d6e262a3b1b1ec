// Escape-sequence decoding of terminal key input.
#include "host/terminal_keys.h"

#include <cstdlib>
#include <optional>

namespace host {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 32;

Key navigationKey(char final) {
  switch (final) {
    case 'A': return Key{0x48};
    case 'B': return Key{0x50};
    case 'C': return Key{0x4D};
    case 'D': return Key{0x4B};
    case 'H': return Key{0x47};
    case 'F': return Key{0x4F};
    case 'P': return Key{0x3B};
    case 'Q': return Key{0x3C};
    case 'R': return Key{0x3D};
    case 'S': return Key{0x3E};
    default: return Key{};
  }
}

// "CSI n ~" keys: VT220 editing keys and function keys.
Key tildeKey(int n) {
  switch (n) {
    case 1: case 7: return Key{0x47};
    case 2: return Key{0x52};
    case 3: return Key{0x53};
    case 4: case 8: return Key{0x4F};
    case 5: return Key{0x49};
    case 6: return Key{0x51};
    case 11: case 12: case 13: case 14: case 15: return Key{static_cast<std::uint8_t>(0x3B + n - 11)};
    case 17: case 18: case 19: case 20: case 21: return Key{static_cast<std::uint8_t>(0x40 + n - 17)};
    case 23: return Key{0x57};
    case 24: return Key{0x58};
    default: return Key{};
  }
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
Chord withModifiers(Key key, int parameter) {
  Chord chord;
  chord.key = key;
  int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 4) chord.modifiers.push_back(keys::kCtrl);
  if (bits & 2) chord.modifiers.push_back(keys::kAlt);
  if (bits & 1) chord.modifiers.push_back(keys::kLeftShift);
  return chord;
}

std::optional<Chord> plainByte(unsigned char c) {
  if (c == 0x7F) return Chord{{}, Key{0x0E}};  // Backspace as most terminals send it
  if (c == '\n') return Chord{{}, keys::kEnter};
  if (c == 0) return Chord{{keys::kCtrl}, Key{0x39}};  // Ctrl-Space
  return chordForCharacter(static_cast<char>(c));
}

}  // namespace

std::size_t TerminalKeyParser::parseOne(std::vector<Chord>& out, bool final) {
  const std::string& b = buffer_;
  auto c = static_cast<unsigned char>(b[0]);
  if (c >= 0x80) {
    // A UTF-8 character: no key of the US layout types it.
    std::size_t length = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
    if (b.size() < length && !final) return 0;
    return std::min(length, b.size());
  }
  if (c != kEsc) {
    if (auto chord = plainByte(c)) out.push_back(*chord);
    return 1;
  }
  if (b.size() == 1) {
    if (!final) return 0;
    out.push_back(Chord{{}, keys::kEscape});
    return 1;
  }
  char kind = b[1];
  if (kind == 'O') {  // SS3: F1-F4, arrows, Home, End in application mode
    if (b.size() < 3) return final ? 2 : 0;
    Key key = navigationKey(b[2]);
    if (key.scanCode) out.push_back(Chord{{}, key});
    return 3;
  }
  if (kind == '[') {
    if (b.size() >= 3 && b[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (b.size() < 4) return final ? 3 : 0;
      if (b[3] >= 'A' && b[3] <= 'E') out.push_back(Chord{{}, Key{static_cast<std::uint8_t>(0x3B + b[3] - 'A')}});
      return 4;
    }
    std::size_t end = 2;
    while (end < b.size() && static_cast<unsigned char>(b[end]) >= 0x20 && static_cast<unsigned char>(b[end]) < 0x40) ++end;
    if (end >= b.size()) {
      if (!final && b.size() < kLongestSequence) return 0;
      return b.size();  // a broken sequence: dropped
    }
    char finalByte = b[end];
    std::string parameters = b.substr(2, end - 2);
    int first = std::atoi(parameters.c_str());
    int modifier = 1;
    if (auto semicolon = parameters.find(';'); semicolon != std::string::npos) modifier = std::atoi(parameters.c_str() + semicolon + 1);
    if (finalByte == '~') {
      Key key = tildeKey(first);
      if (key.scanCode) out.push_back(withModifiers(key, modifier));
    } else if (finalByte == 'Z') {
      out.push_back(Chord{{keys::kLeftShift}, keys::kTab});
    } else if (parameters.starts_with('<')) {
      if (finalByte == 'M' || finalByte == 'm') parseMouse(std::string_view(parameters).substr(1), finalByte);
    } else if (Key key = navigationKey(finalByte); key.scanCode) {
      out.push_back(withModifiers(key, modifier));
    }
    // Anything else (replies to queries) is no key.
    return end + 1;
  }
  // ESC followed by a character: that character with Alt, as terminals send Meta.
  if (auto chord = plainByte(static_cast<unsigned char>(kind))) {
    if (kind == kEsc) {
      out.push_back(Chord{{}, keys::kEscape});
      return 1;
    }
    chord->modifiers.insert(chord->modifiers.begin(), keys::kAlt);
    out.push_back(*chord);
  }
  return 2;
}

// SGR mouse report: button code ; column ; row, each from 1, 'M' for a press or motion and 'm'
// for a release. The button code's low two bits are the button (0 left, 1 middle, 2 right,
// 3 none), 32 marks motion, 64 the wheel; 4, 8 and 16 are Shift, Alt and Ctrl.
void TerminalKeyParser::parseMouse(std::string_view parameters, char final) {
  constexpr int kMotion = 32;
  constexpr int kWheelOrMore = 64 | 128;
  int numbers[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  for (char c : parameters) {
    if (c == ';') {
      if (!digits || ++count == 3) return;
      digits = false;
    } else if (c >= '0' && c <= '9') {
      if (numbers[count] > 9999) return;
      numbers[count] = numbers[count] * 10 + (c - '0');
      digits = true;
    } else {
      return;
    }
  }
  if (!digits || count != 2 || numbers[1] < 1 || numbers[2] < 1) return;
  int code = numbers[0];
  if (code & kWheelOrMore) return;  // the wheel and extra buttons have no place on this mouse
  static constexpr std::uint8_t kButtonOf[4] = {mouseButton::kLeft, mouseButton::kMiddle, mouseButton::kRight, 0};
  std::uint8_t button = kButtonOf[code & 3];
  TerminalMouseEvent event;
  event.column = numbers[1] - 1;
  event.row = numbers[2] - 1;
  event.buttons = button;
  if (code & kMotion) event.kind = TerminalMouseEvent::Kind::motion;
  else if (final == 'm') event.kind = TerminalMouseEvent::Kind::release;
  else if (button) event.kind = TerminalMouseEvent::Kind::press;
  else return;
  mouse_.push_back(event);
}

std::vector<Chord> TerminalKeyParser::feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<Chord> out;
  while (!buffer_.empty()) {
    std::size_t used = parseOne(out, false);
    if (used == 0) break;
    buffer_.erase(0, used);
  }
  return out;
}

std::vector<Chord> TerminalKeyParser::timeout() {
  std::vector<Chord> out;
  while (!buffer_.empty()) {
    std::size_t used = parseOne(out, true);
    buffer_.erase(0, used ? used : 1);
  }
  return out;
}

}  // namespace host
