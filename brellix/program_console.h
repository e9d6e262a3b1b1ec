// BRELLIX's plain sequential text output and key reading.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {
class Machine;
}

namespace brellix {

void writeText(pc::Machine& machine, std::string_view text);
void writeLine(pc::Machine& machine, std::string_view text);
// A key waiting? The check lets the machine's time run on.
bool keyPressed(pc::Machine& machine);
// The character of the next key (0 for extended keys).
std::uint8_t readKey(pc::Machine& machine);

}  // namespace brellix
