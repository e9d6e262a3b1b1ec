// Text from a fixed-width file field: cut at the first zero byte, padded with blanks to
// exactly the field width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brellix {

// Bytes past the end of `bytes` count as zero, so a short field still gives `width` characters.
std::string fixedText(std::span<const std::uint8_t> bytes, std::size_t width);

}  // namespace brellix
