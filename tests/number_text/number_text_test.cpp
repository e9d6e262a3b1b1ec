// The number and text helpers at their edges.
#include "console/number_text.h"

#include <array>

#include <gtest/gtest.h>

namespace {

using namespace console;

TEST(ZeroPadded, PadsButNeverCuts) {
  struct Case { std::int32_t value; std::uint8_t width; const char* expected; };
  // Zeros go in front of the whole text, sign included, so -5 at width 4 is 00-5; a value wider
  // than the width keeps all its digits.
  for (const Case& c : {Case{7, 3, "007"}, Case{1234, 2, "1234"}, Case{0, 2, "00"}, Case{-5, 4, "00-5"},
                        Case{42, 0, "42"}}) {
    EXPECT_EQ(zeroPadded(c.value, c.width), c.expected) << c.value << " width " << int(c.width);
  }
}

TEST(FixedWidth, CutsOrPadsToExactWidth) {
  // Longer text is cut from the right and shorter text is padded with spaces on the right.
  EXPECT_EQ(fixedWidth("ABCDEF", 4), "ABCD");
  EXPECT_EQ(fixedWidth("AB", 4), "AB  ");
  EXPECT_EQ(fixedWidth("", 3), "   ");
  EXPECT_EQ(fixedWidth("ABC", 0), "");
}

TEST(TailFrom, StartsAtOneBasedPosition) {
  // Position 1 is the first character; any position past the end gives empty text.
  EXPECT_EQ(tailFrom("ABCDEF", 3), "CDEF");
  EXPECT_EQ(tailFrom("ABCDEF", 6), "F");
  EXPECT_EQ(tailFrom("ABCDEF", 7), "");
  EXPECT_EQ(tailFrom("ABCDEF", 255), "");
}

TEST(TextToNumber, ConvertsOrReportsWhereItStopped) {
  struct Case { const char* text; std::int32_t value; std::uint16_t error; };
  // errorPosition is 0 on success, else the 1-based index where parsing failed: leading blanks are
  // skipped but trailing ones are not, empty or all-blank text fails one past its end, and a lone
  // sign or $ fails at the next character.
  const Case cases[] = {
      {"  -12", -12, 0},
      {"12x", 0, 3},
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"+7", 7, 0},
      {"$1F", 31, 0},
      {"-$10", -16, 0},
      {"$", 0, 2},
      {"$G", 0, 2},
      {"12 ", 0, 3},
      {"300", 300, 0},
      {"2147483647", 2147483647, 0},
      {"2147483648", 0, 10},
      {"-2147483648", INT32_MIN, 0},
      {"-2147483649", 0, 11},
      {"$7FFFFFFF", 0x7FFFFFFF, 0},
      {"$80000000", 0, 9},
      {"99999999999999999999", 0, 10},
  };
  // Overflow is reported at the character that leaves the int32 range: the tenth of 2147483648,
  // the eleventh of -2147483649, the ninth of $80000000, while -2147483648 is accepted.
  for (const Case& c : cases) {
    NumberConversion result = textToNumber(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.errorPosition, c.error) << '"' << c.text << '"';
  }
}

TEST(NumberToText, DecimalWithSign) {
  EXPECT_EQ(numberToText(0), "0");
  EXPECT_EQ(numberToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(numberToText(65535), "65535");
}

TEST(Hex, UpperCaseHighNibbleFirst) {
  // 10767 is 0x2A0F.
  EXPECT_EQ(hexWord(10767), "2A0F");
  EXPECT_EQ(hexByte(10), "0A");
  EXPECT_EQ(hexByte(255), "FF");
  EXPECT_EQ(hexWord(0), "0000");
}

TEST(ReplaceFirst, ReplacesOnlyTheFirstAndReportsMisses) {
  std::string text = "xabyab";
  EXPECT_TRUE(replaceFirst(text, "ab", "Q"));
  EXPECT_EQ(text, "xQyab");
  EXPECT_FALSE(replaceFirst(text, "zz", "Q"));
  EXPECT_EQ(text, "xQyab");
  EXPECT_FALSE(replaceFirst(text, "", "Q"));
  EXPECT_EQ(text, "xQyab");

  std::string full(250, 'a');
  full += "b";
  // 250 a plus b is 251 characters; replacing b with 20 c would give 270, so the result is cut to
  // kMaxTextLength.
  EXPECT_TRUE(replaceFirst(full, "b", std::string(20, 'c')));
  EXPECT_EQ(full.size(), kMaxTextLength);
}

TEST(CharactersIntoArray, FirstCharacterLandsAtIndexOne) {
  std::array<std::uint8_t, 6> bytes{9, 9, 9, 9, 9, 9};
  // Index 0 is left alone; copying starts at index 1 and stops at the end of the array.
  charactersIntoArray("abc", bytes);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{9, 'a', 'b', 'c', 9, 9}));

  std::array<std::uint8_t, 3> small{0, 0, 0};
  charactersIntoArray("wxyz", small);  // only indexes 1 and 2 fit
  EXPECT_EQ(small, (std::array<std::uint8_t, 3>{0, 'w', 'x'}));
}

TEST(Repeat, CountsAndBlanks) {
  EXPECT_EQ(repeatedCharacter('*', 3), "***");
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(255).size(), 255u);
}

}  // namespace
