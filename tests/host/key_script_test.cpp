// The key script's syntax: triggers, chords, texts and the errors a user sees.
#include <gtest/gtest.h>

#include "host/key_script.h"

namespace host {
namespace {

using Trigger = KeyStep::Trigger;

// Builds the expected chord from its modifiers and its one main key.
Chord chord(std::vector<Key> modifiers, Key key) { return Chord{std::move(modifiers), key}; }

TEST(KeyScriptTest, StepsWithTheirTriggers) {
  // Spaces around commas and colons are trimmed. "1.5:" fires at 1.5 s of virtual time, "silent2"
  // after two seconds without output, "+0.25:" a quarter second after the previous step, and a
  // step without a prefix right after the previous one.
  KeyScript script = parseKeyScript(" 1.5:Esc, silent2 : Esc ,F10+LShift, +0.25:Ctrl+c, Enter ");
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.steps.size(), 5u);
  struct Expected {
    Trigger trigger;
    pc::Ticks time;
    Chord chord;
  } expected[] = {
      {Trigger::atTime, pc::milliseconds(1500), chord({}, keys::kEscape)},
      {Trigger::silence, pc::seconds(2), chord({}, keys::kEscape)},
      {Trigger::afterPrevious, 0, chord({keys::kLeftShift}, Key{0x44})},
      {Trigger::delay, pc::milliseconds(250), chord({keys::kCtrl}, keys::kC)},
      {Trigger::afterPrevious, 0, chord({}, keys::kEnter)},
  };
  // Key steps here each hold exactly one chord; text steps are the ones with several.
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.steps[i].trigger, expected[i].trigger);
    EXPECT_EQ(script.steps[i].time, expected[i].time);
    ASSERT_EQ(script.steps[i].chords.size(), 1u);
    EXPECT_EQ(script.steps[i].chords[0], expected[i].chord);
  }
}

TEST(KeyScriptTest, TextIsTypedCharacterByCharacter) {
  // The comma and the escaped quote sit inside the quoted text, so they do not split steps: "Dir,
  // A\"" is D, i, r, comma, space, A and a quote, seven chords in one step.
  KeyScript script = parseKeyScript(R"(0.5:"Dir, A\"",Enter)");
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.steps.size(), 2u);
  const auto& typed = script.steps[0].chords;
  ASSERT_EQ(typed.size(), 7u);
  // Capitals and the quote mark are typed with LeftShift held.
  EXPECT_EQ(typed[0], chord({keys::kLeftShift}, Key{0x20}));  // D
  EXPECT_EQ(typed[1], chord({}, Key{0x17}));                  // i
  EXPECT_EQ(typed[3], chord({}, Key{0x33}));                  // ,
  EXPECT_EQ(typed[6], chord({keys::kLeftShift}, Key{0x28}));  // "
}

TEST(KeyScriptTest, ChordsSendModifiersAroundTheKey) {
  KeyScript script = parseKeyScript("F10+LShift");
  ASSERT_EQ(script.steps.size(), 1u);
  // The modifier may come before or after the key: both orders give Shift make, key make, key
  // break, Shift break, each break code being its make code plus 0x80 (0x44 to 0xC4, 0x2A to
  // 0xAA).
  EXPECT_EQ(scanCodesOf(script.steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x44, 0xC4, 0xAA}));
  EXPECT_EQ(scanCodesOf(parseKeyScript("LShift+F10").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x44, 0xC4, 0xAA}));
  // Names are matched regardless of case, and plain "shift" means the left Shift.
  EXPECT_EQ(scanCodesOf(parseKeyScript("shift+tab").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x0F, 0x8F, 0xAA}));
  // A modifier on its own is a chord of just its press and release.
  EXPECT_EQ(scanCodesOf(parseKeyScript("LShift").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0xAA}));
}

TEST(KeyScriptTest, MouseStepsGoToCellsCountedFromOne) {
  // Script columns and rows count from 1 and are stored from 0 (Move 42 15 becomes 41, 14). A
  // Click becomes a press and a release kClickLength later, so these five written steps give six
  // parsed ones.
  KeyScript script = parseKeyScript("1:Move 42 15, +0.5:Click 64 18, press 1 1 Right, Release 80 25 right, Esc");
  ASSERT_EQ(script.error, "");
  using Action = MouseStep::Action;
  struct Expected {
    Trigger trigger;
    pc::Ticks time;
    MouseStep mouse;
  } expected[] = {
      {Trigger::atTime, pc::seconds(1), {Action::move, 41, 14, mouseButton::kLeft}},
      {Trigger::delay, pc::milliseconds(500), {Action::press, 63, 17, mouseButton::kLeft}},
      {Trigger::delay, kClickLength, {Action::release, 63, 17, mouseButton::kLeft}},
      {Trigger::afterPrevious, 0, {Action::press, 0, 0, mouseButton::kRight}},
      {Trigger::afterPrevious, 0, {Action::release, 79, 24, mouseButton::kRight}},
  };
  // Move, press, release, Press, Release and the closing Esc.
  ASSERT_EQ(script.steps.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.steps[i].trigger, expected[i].trigger);
    EXPECT_EQ(script.steps[i].time, expected[i].time);
    EXPECT_EQ(script.steps[i].mouse, expected[i].mouse);
    // Mouse steps carry no key chords.
    EXPECT_TRUE(script.steps[i].chords.empty());
  }
  // The Esc step has no mouse part.
  EXPECT_FALSE(script.steps[5].mouse);
  // "M" alone is still the key.
  EXPECT_EQ(parseKeyScript("M").steps[0].chords.size(), 1u);
}

// Each error quotes the offending step, and an empty step between two commas is quoted as ''.
TEST(KeyScriptTest, MistakesAreReported) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"1.5:Escape-key", "unknown key 'Escape-key' in '1.5:Escape-key'"},
      {"soon:Esc", "bad time in 'soon:Esc'"},
      {"-1:Esc", "bad time in '-1:Esc'"},
      {"silent:Esc", "bad time in 'silent:Esc'"},
      {"Esc,,Esc", "a step without keys in ''"},
      {"a+b", "a chord holds one key besides Shift, Ctrl and Alt in 'a+b'"},
      {"\"abc", "a text must be one quoted string in '\"abc'"},
      {"Move 0 5", "a mouse step is Move COLUMN ROW [Left|Right|Middle], from 1 in 'Move 0 5'"},
      {"click 3", "a mouse step is click COLUMN ROW [Left|Right|Middle], from 1 in 'click 3'"},
      {"Press 3 4 Thumb", "unknown mouse button 'Thumb' in 'Press 3 4 Thumb'"},
      {"Move 3 4 Right", "Move takes no button in 'Move 3 4 Right'"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseKeyScript(c.script).error, c.error) << c.script;
  // A script of blanks has no steps and is not an error.
  EXPECT_EQ(parseKeyScript("   ").steps.size(), 0u);
  EXPECT_EQ(parseKeyScript("   ").error, "");
}

}  // namespace
}  // namespace host
