// Text to number (the transpose argument) and characters into array (the song text).
#include "brastel/text_helpers.h"

#include <gtest/gtest.h>

#include <array>

#include "brastel/brastel_program.h"

namespace brastel {
namespace {

// A zero errorPosition means success. Failures expect value 0 and a position counted from one:
// "12x" stops at 3 (the 'x'), "1 2" at 2 (the space), "" at 1 and "   " at 4 (one past the end),
// and "2147483648" at 10 (the digit that overflows).
TEST(TextToNumber, NumbersAndTheirFailures) {
  struct Case {
    const char* text;
    std::int32_t value;
    std::uint8_t errorPosition;
  };
  const Case cases[] = {
      {"  -12", -12, 0}, {"12x", 0, 3},           {"", 0, 1},          {"+7", 7, 0},
      {"$1F", 31, 0},    {"-$10", -16, 0},        {"$", 0, 2},         {"-", 0, 2},
      {"2147483647", 2147483647, 0},              {"-2147483648", INT32_MIN, 0},
      {"2147483648", 0, 10},                      {"1 2", 0, 2},       {"   ", 0, 4},
  };
  for (const Case& c : cases) {
    NumberConversion result = textToNumber(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.errorPosition, c.errorPosition) << '"' << c.text << '"';
  }
}

// Only the low eight bits are kept: -12 gives 256 - 12 = 244, 300 gives 300 - 256 = 44, and -1
// gives 255. Text that does not convert gives 0.
TEST(TransposeArgument, LowEightBitsAndZeroForAnythingElse) {
  EXPECT_EQ(transposeOfArgument("-12"), 244);
  EXPECT_EQ(transposeOfArgument("12"), 12);
  EXPECT_EQ(transposeOfArgument(" 300"), 44);
  EXPECT_EQ(transposeOfArgument("-1"), 255);
  EXPECT_EQ(transposeOfArgument("up"), 0);
  EXPECT_EQ(transposeOfArgument(""), 0);
}

// Index 0 keeps its 9, the text starts at index 1, and bytes after it keep their old values, so no
// terminator is written.
TEST(CharactersIntoArray, FirstCharacterLandsAtIndexOne) {
  std::array<std::uint8_t, 6> array = {9, 9, 9, 9, 9, 9};
  charactersIntoArray("abc", array);
  const std::array<std::uint8_t, 6> expected = {9, 'a', 'b', 'c', 9, 9};
  EXPECT_EQ(array, expected);
  std::array<std::uint8_t, 3> small{};
  charactersIntoArray("abcdef", small);  // what does not fit is dropped
  const std::array<std::uint8_t, 3> expectedSmall = {0, 'a', 'b'};
  EXPECT_EQ(small, expectedSmall);
}

}  // namespace
}  // namespace brastel
