// The pellorin executable: boots a virtual PC and runs PELLORIN on it. Resident, it lives as
// long as that machine: inside `pcsim` it stays for the whole session.
#include <memory>

#include "host/boot.h"
#include "pellorin/pellorin_program.h"

int main(int argc, char** argv) {
  return host::runExecutable("PELLORIN", argc, argv, [](pc::ProgramRegistry& registry) {
    registry.add("PELLORIN", [] { return std::make_unique<pellorin::Pellorin>(); });
  });
}
