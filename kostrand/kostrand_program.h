// KOSTRAND, the full-screen mixer for the Sound Blaster Pro: finds the card through the sound
// kit, then runs the mixer panel until Esc. Reads no command line. Exit codes: 0 after the
// panel, 1 when no Sound Blaster Pro is found.
#pragma once

#include <string>
#include <vector>

#include "pc/program.h"

namespace kostrand {

inline constexpr int kExitNoCard = 1;

class Kostrand : public pc::Program {
 public:
  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
};

}  // namespace kostrand
