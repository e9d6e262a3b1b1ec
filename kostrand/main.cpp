// The kostrand executable: boots a virtual PC and runs KOSTRAND on it.
#include "host/boot.h"
#include "pcsim/programs.h"

int main(int argc, char** argv) { return host::runExecutable("KOSTRAND", argc, argv, pcsim::registerPrograms); }
