// pcsim: a DOS session on the virtual PC. Each argument is a command line run in order in one
// machine ("pcsim /C command" runs one); without arguments it prompts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/argument_paths.h"
#include "host/boot.h"
#include "pc/settings.h"
#include "pcsim/programs.h"

namespace {

void printHelp() {
  std::printf(
      "Usage: pcsim [command]...      run each command line in one DOS session, then prompt\n"
      "       pcsim /C command        run one command and end with its exit code\n"
      "\n"
      "Commands: the suite's programs by name, and CD, CLS, DIR, ECHO, EXIT [code], REM, SET,\n"
      "TYPE, VER. Host paths in arguments (/tmp/x.mod, ../songs/a.s3m) become DOS paths.\n"
      "Without a terminal the session ends after its commands; with none given it reads them\n"
      "from standard input.\n"
      "\n"
      "Settings (environment variables):\n%s",
      pc::settingsHelp());
}

bool isRunOnce(const char* word) { return word[0] == '/' && (word[1] == 'C' || word[1] == 'c'); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "/?") == 0)) {
    printHelp();
    return 0;
  }
  std::vector<std::string> words;
  if (argc > 1 && isRunOnce(argv[1])) {
    std::string line = argv[1] + 2;
    for (int i = 2; i < argc; ++i) line += (line.empty() ? "" : " ") + std::string(argv[i]);
    words = {"/C", host::dosCommandLine(line)};
    return host::runProgram("PCSIM", words, pcsim::registerPrograms);
  }
  for (int i = 1; i < argc; ++i) words.push_back(host::dosCommandLine(argv[i]));
  bool attended = ::isatty(STDIN_FILENO) == 1 || pc::Settings::fromProcessEnvironment().keyScript.size() > 0;
  if (!attended) {
    // Nobody can type: the commands come from standard input when none were given, and the
    // session ends after them.
    if (words.empty())
      for (std::string line; std::getline(std::cin, line);) words.push_back(host::dosCommandLine(line));
    words.push_back("EXIT");
  }
  return host::runProgram("PCSIM", words, pcsim::registerPrograms);
}
