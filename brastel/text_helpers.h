// The two number and text helpers the converter needs: text to number for the transpose
// argument and characters into an array for the song text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brastel {

struct NumberConversion {
  std::int32_t value = 0;
  // 1-based position of the character where the conversion stopped; 0 on success.
  std::uint8_t errorPosition = 0;
};

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits. Text
// that is not wholly such a number, or a number outside 32 signed bits, gives 0.
NumberConversion textToNumber(std::string_view text);

// Character k of `text` (1-based) goes to `array[k]`; `array[0]` and the bytes after the text
// are left alone. Characters beyond the array's end are dropped.
void charactersIntoArray(std::string_view text, std::span<std::uint8_t> array);

}  // namespace brastel
