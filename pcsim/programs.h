// Every program the machine can run by name (see program_list.cpp).
#pragma once

#include "pc/program.h"

namespace pcsim {

void registerPrograms(pc::ProgramRegistry& registry);

}  // namespace pcsim
