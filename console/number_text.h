// Number and text helpers shared by all five programs: padding, tails, conversions both ways,
// hexadecimal digits and replace-first. Texts follow the length-prefixed rule of at most 255
// characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t kMaxTextLength = 255;

std::string repeatedCharacter(char c, std::uint8_t count);
std::string blanks(std::uint8_t count);

// Characters from the 1-based `position` to the end; empty when the position is past the end.
std::string tailFrom(std::string_view text, std::uint8_t position);

// Exactly `width` characters: cut when longer, blank-padded when shorter.
std::string fixedWidth(std::string_view text, std::uint8_t width);

std::string numberToText(std::int32_t value);

// Leading zeros up to `width`; a longer number is never cut.
std::string zeroPadded(std::int32_t value, std::uint8_t width);

// Result of a text-to-number conversion. `errorPosition` is 0 on success, else the 1-based
// position of the character where the conversion stopped (the value is then 0).
struct NumberConversion {
  std::int32_t value = 0;
  std::uint16_t errorPosition = 0;
  bool ok() const { return errorPosition == 0; }
};

// Leading blanks, an optional sign, then decimal digits or '$' and hexadecimal digits; the
// whole text must be such a number that fits in 32 signed bits.
NumberConversion textToNumber(std::string_view text);

std::string hexByte(std::uint8_t value);
std::string hexWord(std::uint16_t value);

// Deletes the first occurrence of `find` in `target` and inserts `replacement` there (the
// result cut to 255 characters). Returns false, leaving `target` alone, when `find` does not
// occur; an empty `find` never occurs.
bool replaceFirst(std::string& target, std::string_view find, std::string_view replacement);

// Character k of the text (1-based) goes to index k of the array: index 0 and everything after
// the text stay as they were. Characters that would fall outside the array are dropped.
void charactersIntoArray(std::string_view text, std::span<std::uint8_t> destination);

}  // namespace console
