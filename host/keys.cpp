// Key names, characters and the scan codes of chords.
#include "host/keys.h"

#include <cctype>
#include <string>

#include "pc/devices/us_layout.h"

namespace host {

namespace {

// OR-ed into a make code to give its break code: Enter 0x1C becomes 0x9C.
constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;

struct NamedKey {
  std::string_view name;
  Key key;
};

// Navigation keys are sent as their keypad codes without the E0 prefix: the BIOS reports
// them with the same scan codes, and programs compare only those.
constexpr NamedKey kNamedKeys[] = {
    {"esc", {0x01}},    {"escape", {0x01}}, {"enter", {0x1C}},  {"return", {0x1C}}, {"tab", {0x0F}},
    {"space", {0x39}},  {"backspace", {0x0E}}, {"up", {0x48}},  {"down", {0x50}},   {"left", {0x4B}},
    {"right", {0x4D}},  {"home", {0x47}},   {"end", {0x4F}},    {"pgup", {0x49}},   {"pageup", {0x49}},
    {"pgdn", {0x51}},   {"pagedown", {0x51}}, {"ins", {0x52}},  {"insert", {0x52}}, {"del", {0x53}},
    {"delete", {0x53}}, {"f1", {0x3B}},     {"f2", {0x3C}},     {"f3", {0x3D}},     {"f4", {0x3E}},
    {"f5", {0x3F}},     {"f6", {0x40}},     {"f7", {0x41}},     {"f8", {0x42}},     {"f9", {0x43}},
    {"f10", {0x44}},    {"f11", {0x57}},    {"f12", {0x58}},    {"lshift", {0x2A}}, {"shift", {0x2A}},
    {"rshift", {0x36}}, {"ctrl", {0x1D}},   {"alt", {0x38}},    {"plus", {0x0D}},   {"comma", {0x33}},
    {"colon", {0x27}},  {"quote", {0x28}},
};

std::string lower(std::string_view text) {
  std::string result;
  for (char c : text) result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return result;
}

}  // namespace

bool isModifier(const Key& key) {
  return key == keys::kCtrl || key == keys::kLeftShift || key == keys::kRightShift || key == keys::kAlt;
}

// Named keys are looked up first, ignoring case. Plus, Comma, Colon and Quote are there because
// those characters are separators in the key script. A single character is then looked up lowered,
// so "A" gives the plain A key, and then as written. Only the scan code is kept; any Shift or Ctrl
// the stroke needs is dropped.
std::optional<Key> keyNamed(std::string_view name) {
  std::string wanted = lower(name);
  for (const auto& named : kNamedKeys)
    if (named.name == wanted) return named.key;
  if (name.size() == 1) {
    if (auto stroke = pc::keyStrokeFor(static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])))))
      return Key{stroke->scanCode};
    if (auto stroke = pc::keyStrokeFor(name[0])) return Key{stroke->scanCode};
  }
  return std::nullopt;
}

std::optional<Chord> chordForCharacter(char character) {
  auto stroke = pc::keyStrokeFor(character);
  if (!stroke) return std::nullopt;
  Chord chord;
  // Ctrl goes in before Shift, so a stroke needing both presses Ctrl first and releases it last.
  if (stroke->ctrl) chord.modifiers.push_back(keys::kCtrl);
  if (stroke->shift) chord.modifiers.push_back(keys::kLeftShift);
  chord.key = Key{stroke->scanCode};
  return chord;
}

// For example, LShift with F10 gives 2A 44 C4 AA. An extended key gets E0 before its make byte and
// before its break byte.
std::vector<std::uint8_t> scanCodesOf(const Chord& chord) {
  std::vector<std::uint8_t> bytes;
  auto send = [&](const Key& key, bool release) {
    if (key.extended) bytes.push_back(kExtendedPrefix);
    bytes.push_back(static_cast<std::uint8_t>(key.scanCode | (release ? kBreak : 0)));
  };
  for (const auto& m : chord.modifiers) send(m, false);
  send(chord.key, false);
  send(chord.key, true);
  for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) send(*it, true);
  return bytes;
}

}  // namespace host
