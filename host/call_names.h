// Short names of the DOS and BIOS services, for the trace: "DOS open", "BIOS video teletype".
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/registers.h"

namespace host {

// The service an `int number` with these registers asks for; empty when it has no name here.
std::string_view callName(std::uint8_t number, const pc::Registers& regs);

}  // namespace host
