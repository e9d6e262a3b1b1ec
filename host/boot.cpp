// Assembling machine and host for one program run.
#include "host/boot.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/argument_paths.h"
#include "host/virtual_pc.h"
#include "pc/settings.h"

namespace host {

namespace {
// Exit code for a machine that cannot be booted; runProgram returns it only after printing the
// boot error on stderr.
constexpr int kBadSettingsExitCode = 2;
}  // namespace

// Reads the executable's path from the /proc/self/exe link; when that link cannot be read the root
// "C:\" stands in, so callers always get some DOS directory.
std::string programDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "C:\\";
  return dosDirectoryOf(exe.parent_path().string());
}

std::string defaultComspec() {
  std::string directory = programDirectory();
  // The backslash is added only when missing, so the root gives "C:\PCSIM.EXE" and not
  // "C:\\PCSIM.EXE", while "C:\WORK\BIN" gives "C:\WORK\BIN\PCSIM.EXE".
  return directory + (directory.ends_with("\\") ? "" : "\\") + "PCSIM.EXE";
}

int runExecutable(const std::string& programName, int argc, char** argv, const ProgramRegistration& registerPrograms) {
  std::vector<std::string> words;
  // argv[0] is skipped, and each word is turned into a DOS path on its own, so a quoted host path
  // with blanks stays one word.
  for (int i = 1; i < argc; ++i) words.push_back(dosArgument(argv[i]));
  return runProgram(programName, words, registerPrograms);
}

int runProgram(const std::string& programName, const std::vector<std::string>& words, const ProgramRegistration& registerPrograms) {
  PcSetup setup;
  setup.settings = pc::Settings::fromProcessEnvironment();
  setup.programs = registerPrograms;
  setup.environment = pc::processEnvironment();
  // A COMSPEC from the host environment wins; the default is filled in only when the key is
  // absent.
  if (!setup.environment.count("COMSPEC")) setup.environment["COMSPEC"] = defaultComspec();
  setup.programDirectory = programDirectory();
  setup.hostTerminal = true;
  std::string error;
  std::unique_ptr<VirtualPc> pc = VirtualPc::boot(std::move(setup), error);
  if (!pc) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kBadSettingsExitCode;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed output pipe ends the text, not the program
  return pc->run(programName, words);
}

}  // namespace host
