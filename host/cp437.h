// Code page 437, the PC's character set, drawn as Unicode (UTF-8).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The glyph of `code` as the PC's text mode shows it (0x00 and 0x20 as a blank, 0x01 a face,
// 0xB3 a box line, ...).
void appendCp437(std::string& out, std::uint8_t code);

}  // namespace host
