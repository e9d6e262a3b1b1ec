// PCSIM, the session's command interpreter: a DOS prompt that runs the registered programs by
// name and the built-ins CD, CLS, DIR, ECHO, EXIT, REM, SET, TYPE and VER.
//
//   PCSIM                  prompt until EXIT
//   PCSIM /C command       runs one command; its exit code is the shell's
//   PCSIM cmd1 cmd2 ...    runs each word as a command, then prompts (unless one was EXIT)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/program.h"

namespace pcsim {

class Shell final : public pc::Program {
 public:
  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
  // About what a small resident command interpreter takes.
  std::uint16_t memoryParagraphs() const override { return 0x0180; }
};

}  // namespace pcsim
