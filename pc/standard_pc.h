// Assembles the standard PC around a bare machine: PIC, PIT, keyboard controller, text video,
// the BIOS, the console unit, and the sound hardware. DOS is installed separately (installDos).
#pragma once

namespace pc {

class Machine;

void installStandardPc(Machine& machine);

}  // namespace pc
