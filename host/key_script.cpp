// Parsing and playing the key script; the unattended Esc.
#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

// Removes blanks only at the two ends; blanks inside stay, which is why parseChord trims each name
// between the plus signs on its own.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Splits at commas that are not inside quotes.
std::vector<std::string_view> splitSteps(std::string_view text) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  // A backslash skips the next character only inside quotes, so an escaped quote in a text does
  // not end the text. Outside quotes every comma splits: `1:"a,b",Esc` gives `1:"a,b"` and `Esc`.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && quoted && i + 1 < text.size()) {
      ++i;
    } else if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part is kept even when empty, so a trailing comma becomes an empty step, which
  // parseKeyScript refuses as a step without keys.
  parts.push_back(text.substr(start));
  return parts;
}

bool parseSeconds(std::string_view text, pc::Ticks& out) {
  // The text is copied because strtod needs a terminated string. The `*end` test then makes it
  // consume every character of that copy.
  std::string copy(trim(text));
  if (copy.empty()) return false;
  char* end = nullptr;
  double seconds = std::strtod(copy.c_str(), &end);
  if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) return false;
  // Seconds are rounded to the nearest tick. Negative, infinite or NaN values and anything above
  // 1e6 seconds were refused above.
  out = static_cast<pc::Ticks>(std::llround(seconds * static_cast<double>(pc::kTicksPerSecond)));
  return true;
}

// The prefix is tested on a lowered copy but cut from the original text; both have the same
// length, because tolower maps byte for byte. "Silent 2" gives silence with 2 s, "+1" gives a
// delay of 1 s, and "1.5" gives the absolute time 1.5 s. A bare "+" fails as an empty number.
bool parseTrigger(std::string_view text, KeyStep& step) {
  text = trim(text);
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.starts_with("silent")) {
    step.trigger = KeyStep::Trigger::silence;
    return parseSeconds(text.substr(6), step.time);
  }
  if (lower.starts_with("+")) {
    step.trigger = KeyStep::Trigger::delay;
    return parseSeconds(text.substr(1), step.time);
  }
  step.trigger = KeyStep::Trigger::atTime;
  return parseSeconds(text, step.time);
}

bool parseText(std::string_view text, KeyStep& step, std::string& error) {
  // `text` starts with the opening quote.
  std::size_t i = 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) c = text[++i];
    auto chord = chordForCharacter(c);
    if (!chord) {
      error = "no key types the character '" + std::string(1, c) + "'";
      return false;
    }
    step.chords.push_back(*chord);
  }
  // `i` past the end means no closing quote was found. Anything but blanks after the closing quote
  // is refused. An empty text "" passes and gives a step with no chords.
  if (i >= text.size() || !trim(text.substr(i + 1)).empty()) {
    error = "a text must be one quoted string";
    return false;
  }
  return true;
}

bool parseChord(std::string_view text, KeyStep& step, std::string& error) {
  Chord chord;
  std::vector<Key> keys;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    // An empty name, as in "Ctrl+" or "a++b", matches no key and is reported as unknown. The plus
    // key itself has to be written Plus.
    std::string_view name = trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    auto key = keyNamed(name);
    if (!key) {
      error = "unknown key '" + std::string(name) + "'";
      return false;
    }
    keys.push_back(*key);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Only one key may be outside Shift, Ctrl and Alt.
  auto ordinary = std::count_if(keys.begin(), keys.end(), [](const Key& k) { return !isModifier(k); });
  if (ordinary > 1) {
    error = "a chord holds one key besides Shift, Ctrl and Alt";
    return false;
  }
  for (const auto& k : keys) {
    // With an ordinary key, all modifiers are held around it, so "F10+LShift" presses LShift
    // before F10. Without one, the last modifier becomes the key and the others are held:
    // "Ctrl+Alt" holds Ctrl and types Alt. The comparison is by address, so only the last element,
    // not an equal key, is singled out.
    if (isModifier(k) && (ordinary == 1 || &k != &keys.back())) chord.modifiers.push_back(k);
    else chord.key = k;
  }
  step.chords.push_back(chord);
  return true;
}

std::string lowered(std::string_view text) {
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower;
}

// The words of `text` separated by blanks.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Decimal from 1 to 255, at most three digits, so the value cannot overflow. It is stored 0-based:
// "1" gives 0, "080" gives 79, and "0" is refused.
bool parseCell(std::string_view text, int& out) {
  constexpr int kLargest = 255;
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLargest) return false;
  out = value - 1;
  return true;
}

// True when `action` starts with a mouse word (it is then parsed, and `error` tells whether
// that worked); false when it is a key.
bool parseMouse(std::string_view action, std::vector<KeyStep>& steps, KeyStep step, std::string& error) {
  std::vector<std::string_view> parts = words(action);
  // A single word such as "Click" is not a mouse step. It goes on to parseChord and fails there as
  // an unknown key. A chord written with blanks, "Ctrl + A", falls through because its first word
  // is no mouse verb.
  if (parts.size() < 2) return false;
  std::string verb = lowered(parts[0]);
  MouseStep mouse;
  bool click = verb == "click";
  if (verb == "move") mouse.action = MouseStep::Action::move;
  else if (verb == "press" || click) mouse.action = MouseStep::Action::press;
  else if (verb == "release") mouse.action = MouseStep::Action::release;
  else return false;
  // The column comes before the row.
  if (parts.size() > 4 || parts.size() < 3 || !parseCell(parts[1], mouse.column) || !parseCell(parts[2], mouse.row)) {
    error = "a mouse step is " + std::string(parts[0]) + " COLUMN ROW [Left|Right|Middle], from 1";
    return true;
  }
  if (parts.size() == 4) {
    std::string button = lowered(parts[3]);
    // Move with any button word is an error, even a valid one. With no fourth word the button
    // stays Left, the MouseStep default.
    if (verb == "move") error = "Move takes no button";
    else if (button == "left") mouse.button = mouseButton::kLeft;
    else if (button == "right") mouse.button = mouseButton::kRight;
    else if (button == "middle") mouse.button = mouseButton::kMiddle;
    else error = "unknown mouse button '" + std::string(parts[3]) + "'";
    if (!error.empty()) return true;
  }
  // `step` was taken by value, so the trigger parsed before the colon goes with this press or
  // move.
  step.mouse = mouse;
  steps.push_back(step);
  if (click) {
    KeyStep release;
    // The release is a delay step. It is counted from the moment the press actually played,
    // because the player sets previousStep_ then, so it follows the press by kClickLength.
    release.trigger = KeyStep::Trigger::delay;
    release.time = kClickLength;
    release.mouse = mouse;
    release.mouse->action = MouseStep::Action::release;
    steps.push_back(release);
  }
  return true;
}

}  // namespace

KeyScript parseKeyScript(std::string_view text) {
  KeyScript script;
  // Blank text gives no steps and no error.
  if (trim(text).empty()) return script;
  for (std::string_view part : splitSteps(text)) {
    KeyStep step;
    std::string_view action = trim(part);
    std::size_t colon = action.find(':');
    std::size_t quote = action.find('"');
    // A colon is a trigger only before any quote, so `"a:b"` is a text and `1:"a:b"` splits at the
    // first colon. A key written ':' would be read as an empty time, hence the name Colon.
    if (colon != std::string_view::npos && (quote == std::string_view::npos || colon < quote)) {
      if (!parseTrigger(action.substr(0, colon), step)) {
        script.error = "bad time in '" + std::string(part) + "'";
        return script;
      }
      action = trim(action.substr(colon + 1));
    }
    std::string error;
    bool ok = false;
    if (parseMouse(action, script.steps, step, error)) {
      // parseMouse has already pushed its own steps, so `step` is not pushed again. On a mouse
      // error `ok` stays false and the error is reported.
      if (error.empty()) continue;
    } else if (action.empty()) {
      error = "a step without keys";
    } else if (action.front() == '"') {
      ok = parseText(action, step, error);
    } else {
      ok = parseChord(action, step, error);
    }
    if (!ok) {
      // Parsing stops at the first bad step. The steps before it stay in `steps`.
      script.error = error + " in '" + std::string(trim(part)) + "'";
      return script;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

// previousStep_ starts at 0, so a delay or silence in the first step counts from the start of the
// machine.
pc::Ticks KeyScriptPlayer::dueTime(const KeyStep& step) const {
  switch (step.trigger) {
    case KeyStep::Trigger::afterPrevious: return previousStep_;
    case KeyStep::Trigger::atTime: return step.time;
    case KeyStep::Trigger::delay: return previousStep_ + step.time;
    // The silence is counted from the later of the last output and the previous step. For example,
    // previous step at 3 s, last output at 4 s and silent2 give 6 s.
    case KeyStep::Trigger::silence: return std::max(machine_.lastOutputActivity(), previousStep_) + step.time;
  }
  return pc::kNever;
}

// Every step already due is played in one call, in order. previousStep_ takes `now`, not the due
// time, so later delays count from when the step really played. A silence step's due time is
// worked out again on each call, so new output pushes it later. Returns the next step's due time,
// or kNever when none is left.
pc::Ticks KeyScriptPlayer::service(pc::Ticks now) {
  while (next_ < steps_.size()) {
    pc::Ticks due = dueTime(steps_[next_]);
    if (due > now) return due;
    for (const auto& chord : steps_[next_].chords) send_(chord);
    if (steps_[next_].mouse) playMouse(*steps_[next_].mouse);
    previousStep_ = now;
    ++next_;
  }
  return pc::kNever;
}

void KeyScriptPlayer::playMouse(const MouseStep& step) {
  // buttonsHeld_ carries across steps: pressing Left and then Right holds both, and a move keeps
  // the held buttons. The state changes even with no sender.
  if (step.action == MouseStep::Action::press) buttonsHeld_ |= step.button;
  if (step.action == MouseStep::Action::release) buttonsHeld_ = static_cast<std::uint8_t>(buttonsHeld_ & ~step.button);
  if (sendMouse_) sendMouse_(step.column, step.row, buttonsHeld_);
}

pc::Ticks UnattendedEscape::service(pc::Ticks now) {
  // Both clocks also count from the previous Esc. For example, last output at 10 s and last Esc at
  // 5 s give 12 s.
  const pc::Ticks afterSilence = std::max(machine_.lastOutputActivity(), lastEscape_) + kSilence;
  const pc::Ticks afterLongest = std::max(countFrom_, lastEscape_) + longest_;
  const pc::Ticks due = std::min(afterSilence, afterLongest);
  if (due > now) return due;
  send_(Chord{{}, keys::kEscape});
  lastEscape_ = now;
  // Right after an Esc, afterSilence is at least now + kSilence and afterLongest is now + longest_
  // (when countFrom_ is not later). So the earlier of the two is the first time either can be due.
  return now + std::min(kSilence, longest_);
}

}  // namespace host
