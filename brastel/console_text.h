// Text output of the converter: each line goes to the machine's console stream.
#pragma once

#include <string_view>

#include "pc/machine.h"

namespace brastel {

void writeText(pc::Machine& machine, std::string_view text);
void writeLine(pc::Machine& machine, std::string_view text);

}  // namespace brastel
