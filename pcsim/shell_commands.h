// One command line of the session shell: built-ins and program execution.
#pragma once

#include <optional>
#include <string>

#include "pc/machine.h"

namespace pcsim {

class ShellCommands {
 public:
  ShellCommands(pc::Machine& machine, std::string programDirectory)
      : machine_(machine), programDirectory_(std::move(programDirectory)) {}

  // Runs one command line; its exit code (built-ins 0, unknown commands 1).
  int execute(const std::string& line);
  // Set once EXIT ran: the code the shell ends with.
  std::optional<int> exitRequested() const { return exit_; }
  int lastExitCode() const { return lastExitCode_; }

 private:
  void print(const std::string& text);
  int dir(const std::string& argument);
  int set(const std::string& argument);
  int type(const std::string& argument);
  int changeDirectory(const std::string& argument);
  int clearScreen();
  int runProgram(const std::string& name, const std::string& tail);

  pc::Machine& machine_;
  std::string programDirectory_;
  std::optional<int> exit_;
  int lastExitCode_ = 0;
};

}  // namespace pcsim
