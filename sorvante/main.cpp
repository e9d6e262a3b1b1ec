// The sorvante executable: boots a virtual PC and runs SORVANTE on it with this command line.
#include "host/boot.h"
#include "pcsim/programs.h"

int main(int argc, char** argv) { return host::runExecutable("SORVANTE", argc, argv, pcsim::registerPrograms); }
