// Every program of the suite, registered by its DOS name. One line per program.
#include <memory>

#include "brastel/brastel_program.h"
#include "brellix/program.h"
#include "kostrand/kostrand_program.h"
#include "pcsim/programs.h"
#include "pcsim/shell.h"
#include "pellorin/pellorin_program.h"
#include "sorvante/program.h"

namespace pcsim {

void registerPrograms(pc::ProgramRegistry& registry) {
  // Each registration stores a factory, so every run of a name makes a new instance; PCSIM and
  // COMMAND both give a Shell.
  registry.add("PCSIM", [] { return std::make_unique<Shell>(); });
  registry.add("COMMAND", [] { return std::make_unique<Shell>(); });
  // The suite's programs follow, each under its DOS name.
  registry.add("BRELLIX", [] { return std::make_unique<brellix::Brellix>(); });
  registry.add("BRASTEL", [] { return std::make_unique<brastel::Brastel>(); });
  registry.add("KOSTRAND", [] { return std::make_unique<kostrand::Kostrand>(); });
  registry.add("PELLORIN", [] { return std::make_unique<pellorin::Pellorin>(); });
  registry.add("SORVANTE", [] { return std::make_unique<sorvante::Sorvante>(); });
}

}  // namespace pcsim
