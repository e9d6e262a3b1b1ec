// Number and text helpers.
#include "console/number_text.h"

#include <algorithm>

namespace console {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Enforces the 255-character limit on results that can grow.
std::string capped(std::string text) {
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

// Both letter cases are accepted; -1 marks a character that is not a hexadecimal digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string repeatedCharacter(char c, std::uint8_t count) { return std::string(count, c); }

std::string blanks(std::uint8_t count) { return repeatedCharacter(' ', count); }

// Position 0 counts as 1. Example: "ABCDE" from position 3 gives "CDE".
std::string tailFrom(std::string_view text, std::uint8_t position) {
  std::size_t start = position == 0 ? 0 : position - 1u;
  if (start >= text.size()) return {};
  return capped(std::string(text.substr(start)));
}

// Example: "AB" at width 4 gives "AB" with two blanks; "ABCDEF" gives "ABCD".
std::string fixedWidth(std::string_view text, std::uint8_t width) {
  std::string result(text.substr(0, std::min<std::size_t>(text.size(), width)));
  result.resize(width, ' ');
  return result;
}

std::string numberToText(std::int32_t value) { return std::to_string(value); }

// Example: 42 at width 5 gives "00042".
std::string zeroPadded(std::int32_t value, std::uint8_t width) {
  std::string digits = numberToText(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Trailing blanks are not skipped and fail like any other non-digit. Examples: "12x" fails at
// position 3, "$FF" gives 255, and "-2147483648" is accepted. "2147483648" fails at position 10,
// and "-" alone fails at position 2, one past its end.
NumberConversion textToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  auto failAt = [](std::size_t index) { return NumberConversion{0, static_cast<std::uint16_t>(index + 1)}; };

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const std::uint32_t base = hex ? 16 : 10;
  // The magnitude may reach 2^31 only for a negative number.
  const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;

  std::size_t firstDigit = i;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? hexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return failAt(i);
    magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    // The check runs after each digit, so magnitude never exceeds the limit times 16 plus 15 and
    // cannot overflow 64 bits.
    if (magnitude > limit) return failAt(i);
  }
  if (i == firstDigit) return failAt(i);  // no digits at all
  std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return NumberConversion{static_cast<std::int32_t>(value), 0};
}

// High nibble first, with uppercase digits, so 0x3C gives "3C".
std::string hexByte(std::uint8_t value) { return {kHexDigits[value >> 4], kHexDigits[value & 15]}; }

std::string hexWord(std::uint16_t value) {
  return hexByte(static_cast<std::uint8_t>(value >> 8)) + hexByte(static_cast<std::uint8_t>(value & 0xFF));
}

// The empty-`find` check comes before the search because an empty pattern would otherwise match at
// position 0.
bool replaceFirst(std::string& target, std::string_view find, std::string_view replacement) {
  if (find.empty()) return false;
  std::size_t at = target.find(find);
  if (at == std::string::npos) return false;
  target.replace(at, find.size(), replacement);
  target = capped(std::move(target));
  return true;
}

// Index 0 is left for a length byte. Example: "AB" into a 2-byte array writes only 'A' to index 1.
void charactersIntoArray(std::string_view text, std::span<std::uint8_t> destination) {
  for (std::size_t k = 1; k <= text.size() && k < destination.size(); ++k)
    destination[k] = static_cast<std::uint8_t>(text[k - 1]);
}

}  // namespace console
