// The brastel executable: boots a virtual PC and runs BRASTEL on it with the command line.
#include <memory>

#include "brastel/brastel_program.h"
#include "host/boot.h"

int main(int argc, char** argv) {
  return host::runExecutable("BRASTEL", argc, argv, [](pc::ProgramRegistry& registry) {
    registry.add("BRASTEL", [] { return std::make_unique<brastel::Brastel>(); });
  });
}
