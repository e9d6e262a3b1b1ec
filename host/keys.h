// Keys as the host layer sends them to the keyboard controller: named keys, chords of keys
// held together (modifiers first), and the scan-code bytes (set 1) a chord becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

struct Key {
  std::uint8_t scanCode = 0;
  bool extended = false;  // sent with the E0 prefix
  friend bool operator==(const Key&, const Key&) = default;
};

// Keys pressed together: the modifiers go down first and up last, in reverse order.
struct Chord {
  std::vector<Key> modifiers;
  Key key;
  friend bool operator==(const Chord&, const Chord&) = default;
};

namespace keys {
inline constexpr Key kEscape{0x01};
inline constexpr Key kEnter{0x1C};
inline constexpr Key kCtrl{0x1D};
inline constexpr Key kLeftShift{0x2A};
inline constexpr Key kRightShift{0x36};
inline constexpr Key kAlt{0x38};
inline constexpr Key kC{0x2E};
inline constexpr Key kTab{0x0F};
}  // namespace keys

bool isModifier(const Key& key);

// A key by name, case-insensitive: Esc, Enter, Tab, Space, Backspace, Up, Down, Left, Right,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12, LShift, RShift, Shift, Ctrl, Alt, Plus, Comma,
// Colon, Quote, or one character that has a key of its own (letters, digits, punctuation).
std::optional<Key> keyNamed(std::string_view name);

// The chord that types `character` on the US layout (Shift or Ctrl held as needed).
std::optional<Chord> chordForCharacter(char character);

// Make and break codes of a chord, in the order a keyboard sends them.
std::vector<std::uint8_t> scanCodesOf(const Chord& chord);

}  // namespace host
