// The brellix executable: boots a virtual PC and runs BRELLIX on it with this command line.
#include "host/boot.h"
#include "pcsim/programs.h"

int main(int argc, char** argv) { return host::runExecutable("BRELLIX", argc, argv, pcsim::registerPrograms); }
