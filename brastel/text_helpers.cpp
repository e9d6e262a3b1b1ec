// Text to number and characters into array.
#include "brastel/text_helpers.h"

#include <cstdint>

namespace brastel {

namespace {

// Gives -1 for any character that is not a digit of `base`, so 'A' in base 10 (value 10, not below
// 10) is refused.
int digitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

NumberConversion failedAt(std::size_t index) {
  // The 1-based position is held to 255 so that it fits the byte field.
  return NumberConversion{0, static_cast<std::uint8_t>(index + 1 > 255 ? 255 : index + 1)};
}

}  // namespace

NumberConversion textToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Nothing left after blanks, sign or '$' fails at the position just past the text.
  if (i >= text.size()) return failedAt(i);
  // A negative number may reach 2147483648, so the most negative 32-bit value fits; checking after
  // each digit keeps the 64-bit magnitude from overflowing.
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = digitValue(text[i], base);
    if (digit < 0) return failedAt(i);
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return failedAt(i);
  }
  return NumberConversion{static_cast<std::int32_t>(negative ? -magnitude : magnitude), 0};
}

void charactersIntoArray(std::string_view text, std::span<std::uint8_t> array) {
  for (std::size_t k = 1; k <= text.size() && k < array.size(); ++k) array[k] = static_cast<std::uint8_t>(text[k - 1]);
}

}  // namespace brastel
