// The session shell's prompt loop and its command-line modes.
#include "pcsim/shell.h"

#include "pc/dos/paths.h"
#include "pc/dos_calls.h"
#include "pcsim/shell_commands.h"

namespace pcsim {

namespace {

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string("C:\\") : path.substr(0, slash);
}

// The longest line DOS's buffered input reads: pasted and scripted lines longer than the 127
// characters of a DOS prompt still arrive whole (programs see every word; their PSP tail keeps
// its first 126 characters).
constexpr std::uint8_t kLongestLine = 254;

bool isRunOnce(const std::string& word) { return word.size() >= 2 && word[0] == '/' && (word[1] == 'C' || word[1] == 'c'); }

}  // namespace

int Shell::run(pc::Machine& machine, const std::vector<std::string>& args) {
  ShellCommands commands(machine, directoryOf(args.empty() ? std::string() : args[0]));
  if (args.size() > 1 && isRunOnce(args[1])) {
    std::string line = args[1].substr(2);
    for (std::size_t i = 2; i < args.size(); ++i) line += (line.empty() ? "" : " ") + args[i];
    return commands.execute(line) & 0xFF;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    commands.execute(args[i]);
    if (auto code = commands.exitRequested()) return *code & 0xFF;
  }
  for (;;) {
    pc::dos::print(machine, "C:\\" + pc::dos::currentDirectory(machine) + ">");
    std::string line = pc::dos::readLine(machine, kLongestLine);
    pc::dos::print(machine, "\r\n");
    commands.execute(line);
    if (auto code = commands.exitRequested()) return *code & 0xFF;
    pc::dos::print(machine, "\r\n");
  }
}

}  // namespace pcsim
