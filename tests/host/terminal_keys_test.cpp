// Terminal input bytes to keys: characters, control keys and the escape sequences of common
// terminals, also when a sequence arrives in pieces.
#include <gtest/gtest.h>

#include "host/terminal_keys.h"

namespace host {
namespace {

Chord chord(std::vector<Key> modifiers, Key key) { return Chord{std::move(modifiers), key}; }

TEST(TerminalKeysTest, SequencesAndCharacters) {
  struct Case {
    const char* bytes;
    Chord expected;
  } cases[] = {
      {"\x1b[A", chord({}, Key{0x48})},
      {"\x1bOB", chord({}, Key{0x50})},
      {"\x1bOP", chord({}, Key{0x3B})},
      {"\x1b[[E", chord({}, Key{0x3F})},
      {"\x1b[21~", chord({}, Key{0x44})},
      {"\x1b[21;2~", chord({keys::kLeftShift}, Key{0x44})},
      {"\x1b[1;5C", chord({keys::kCtrl}, Key{0x4D})},
      {"\x1b[Z", chord({keys::kLeftShift}, keys::kTab)},
      {"\x1b[6~", chord({}, Key{0x51})},
      {"\r", chord({}, keys::kEnter)},
      {"\x7f", chord({}, Key{0x0E})},
      {"\x03", chord({keys::kCtrl}, keys::kC)},
      {"q", chord({}, Key{0x10})},
      {"Q", chord({keys::kLeftShift}, Key{0x10})},
      {"\x1bx", chord({keys::kAlt}, Key{0x2D})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    TerminalKeyParser parser;
    std::vector<Chord> keys = parser.feed(c.bytes);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], c.expected);
    EXPECT_FALSE(parser.waiting());
  }
}

TEST(TerminalKeysTest, LoneEscapeWaitsForTheRestOfASequence) {
  TerminalKeyParser parser;
  EXPECT_TRUE(parser.feed("\x1b").empty());
  EXPECT_TRUE(parser.waiting());
  std::vector<Chord> keys = parser.feed("[D");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], chord({}, Key{0x4B}));

  EXPECT_TRUE(parser.feed("\x1b").empty());
  keys = parser.timeout();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], chord({}, keys::kEscape));
  EXPECT_FALSE(parser.waiting());
}

TEST(TerminalKeysTest, UnknownInputIsDroppedWithoutLosingWhatFollows) {
  TerminalKeyParser parser;
  // A mouse report, a UTF-8 character and an unknown sequence, then Esc Esc and a letter.
  std::vector<Chord> keys = parser.feed("\x1b[<0;10;5M\xc3\xa9\x1b[99~\x1b\x1b" "a");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], chord({}, keys::kEscape));
  EXPECT_EQ(keys[1], chord({keys::kAlt}, Key{0x1E}));
}

TEST(TerminalKeysTest, SgrMouseReportsBecomeMouseEventsAndNoKeys) {
  using Kind = TerminalMouseEvent::Kind;
  TerminalKeyParser parser;
  // Press left, drag, release; motion without a button; a right press in two pieces; the
  // wheel and a broken report are dropped; a key after them still arrives.
  std::vector<Chord> keys = parser.feed("\x1b[<0;64;18M\x1b[<32;65;18M\x1b[<0;65;18m\x1b[<35;43;16M\x1b[<2;1");
  EXPECT_TRUE(keys.empty());
  keys = parser.feed(";1M\x1b[<64;5;5M\x1b[<0;1M\x1b[<1;0;3Mq");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], chord({}, Key{0x10}));
  std::vector<TerminalMouseEvent> expected = {
      {Kind::press, 63, 17, mouseButton::kLeft},
      {Kind::motion, 64, 17, mouseButton::kLeft},
      {Kind::release, 64, 17, mouseButton::kLeft},
      {Kind::motion, 42, 15, 0},
      {Kind::press, 0, 0, mouseButton::kRight},
  };
  EXPECT_EQ(parser.takeMouseEvents(), expected);
  EXPECT_TRUE(parser.takeMouseEvents().empty());
}

}  // namespace
}  // namespace host
