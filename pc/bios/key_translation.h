// The BIOS's translation of scan codes into key codes (scan code x 256 + character), US layout.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// Shift state bits of 0040:0017 that the translation reads.
namespace shiftFlag {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;
}  // namespace shiftFlag

// The key code stored in the BIOS buffer for the make code `scanCode` (E0-prefixed when
// `extended`) under the shift state `flags`; none for keys that store nothing. Grey keys of
// the enhanced keyboard store 0xE0 as their character, as the enhanced BIOS does.
std::optional<std::uint16_t> translateKey(std::uint8_t scanCode, bool extended, std::uint8_t flags);

}  // namespace pc
