// Fixed-width text fields.
#include "brellix/readers/fixed_text.h"

namespace brellix {

std::string fixedText(std::span<const std::uint8_t> bytes, std::size_t width) {
  std::string text;
  text.reserve(width);
  // Copying stops at the field width, at the end of the span or at the first zero byte. For bytes
  // "AB", 0, "C" and width 5, the result is "AB   ".
  for (std::size_t i = 0; i < width && i < bytes.size() && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
  text.resize(width, ' ');
  return text;
}

}  // namespace brellix
