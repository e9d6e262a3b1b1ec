// Plain sequential console text as a DOS program's run-time library writes it: to standard
// output through DOS (int 21h, handle 1), which hands it character by character to int 29h and
// the BIOS teletype, so the text lands in text video memory (and the host shows it inline).
// Keys come from the BIOS keyboard service.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace console {

void writeText(pc::Machine& machine, std::string_view text);
// The text, then CR LF.
void writeLine(pc::Machine& machine, std::string_view text);
// A key waiting? The check lets the machine's time run on.
bool keyPressed(pc::Machine& machine);
// The character of the next key (0 for extended keys).
std::uint8_t readKey(pc::Machine& machine);

}  // namespace console
