// Frame characters of code page 437, eight per set: top-left corner, top edge, top-right
// corner, left edge, right edge, bottom-left corner, bottom edge, bottom-right corner.
#pragma once

#include <array>
#include <cstdint>

namespace console {

using FrameSet = std::array<std::uint8_t, 8>;

inline constexpr FrameSet kSingleLineFrame = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
inline constexpr FrameSet kDoubleLineFrame = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
inline constexpr FrameSet kDoubleHorizontalFrame = {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE};

}  // namespace console
