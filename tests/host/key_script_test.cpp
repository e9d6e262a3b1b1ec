// The key script's syntax: triggers, chords, texts and the errors a user sees.
#include <gtest/gtest.h>

#include "host/key_script.h"

namespace host {
namespace {

using Trigger = KeyStep::Trigger;

Chord chord(std::vector<Key> modifiers, Key key) { return Chord{std::move(modifiers), key}; }

TEST(KeyScriptTest, StepsWithTheirTriggers) {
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
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.steps[i].trigger, expected[i].trigger);
    EXPECT_EQ(script.steps[i].time, expected[i].time);
    ASSERT_EQ(script.steps[i].chords.size(), 1u);
    EXPECT_EQ(script.steps[i].chords[0], expected[i].chord);
  }
}

TEST(KeyScriptTest, TextIsTypedCharacterByCharacter) {
  KeyScript script = parseKeyScript(R"(0.5:"Dir, A\"",Enter)");
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.steps.size(), 2u);
  const auto& typed = script.steps[0].chords;
  ASSERT_EQ(typed.size(), 7u);
  EXPECT_EQ(typed[0], chord({keys::kLeftShift}, Key{0x20}));  // D
  EXPECT_EQ(typed[1], chord({}, Key{0x17}));                  // i
  EXPECT_EQ(typed[3], chord({}, Key{0x33}));                  // ,
  EXPECT_EQ(typed[6], chord({keys::kLeftShift}, Key{0x28}));  // "
}

TEST(KeyScriptTest, ChordsSendModifiersAroundTheKey) {
  KeyScript script = parseKeyScript("F10+LShift");
  ASSERT_EQ(script.steps.size(), 1u);
  EXPECT_EQ(scanCodesOf(script.steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x44, 0xC4, 0xAA}));
  EXPECT_EQ(scanCodesOf(parseKeyScript("LShift+F10").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x44, 0xC4, 0xAA}));
  EXPECT_EQ(scanCodesOf(parseKeyScript("shift+tab").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0x0F, 0x8F, 0xAA}));
  EXPECT_EQ(scanCodesOf(parseKeyScript("LShift").steps[0].chords[0]), (std::vector<std::uint8_t>{0x2A, 0xAA}));
}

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
  };
  for (const auto& c : cases) EXPECT_EQ(parseKeyScript(c.script).error, c.error) << c.script;
  EXPECT_EQ(parseKeyScript("   ").steps.size(), 0u);
  EXPECT_EQ(parseKeyScript("   ").error, "");
}

}  // namespace
}  // namespace host
