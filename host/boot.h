// Boots a virtual PC for one executable: settings from the environment, the standard PC,
// DOS, the host terminal, sound and key input, then runs one program and returns its exit
// code (or the code the machine was switched off with).
//
//   int main(int argc, char** argv) { return host::runExecutable("BRELLIX", argc, argv, pcsim::registerPrograms); }
#pragma once

#include <string>
#include <vector>

#include "host/virtual_pc.h"

namespace host {

// Runs `programName` with the words argv[1..] (host paths turned into DOS paths).
int runExecutable(const std::string& programName, int argc, char** argv, const ProgramRegistration& registerPrograms);

// Runs `programName` with `words` as they are (already DOS words).
int runProgram(const std::string& programName, const std::vector<std::string>& words, const ProgramRegistration& registerPrograms);

// The DOS directory the executables live in (that of this process's executable), e.g.
// "C:\WORK\BUILD\BIN"; programs started by name get their path there.
std::string programDirectory();

// The COMSPEC programs see unless the host sets one: the session shell beside the executables.
std::string defaultComspec();

}  // namespace host
