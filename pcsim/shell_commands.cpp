// Built-in commands and program execution of the session shell.
#include "pcsim/shell_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pc/dos/kernel.h"
#include "pc/dos/paths.h"
#include "pc/dos_calls.h"
#include "pc/program.h"

namespace pcsim {

namespace {

// Strips blanks, tabs, CR and LF from both ends; a string made only of those becomes empty.
std::string trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "1234567" as "1,234,567".
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits to its right: "1234567"
    // has 7 digits, so commas go before index 1 (6 left) and index 4 (3 left), giving "1,234,567".
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

void ShellCommands::print(const std::string& text) {
  // Standard output may be a device that takes at most 64 KB per call.
  for (std::size_t at = 0; at < text.size(); at += 0xFFFF) pc::dos::print(machine_, text.substr(at, 0xFFFF));
}

int ShellCommands::execute(const std::string& rawLine) {
  std::string line = trim(rawLine);
  // A blank line changes nothing and returns the previous command's exit code again.
  if (line.empty()) return lastExitCode_;
  // The command word ends at a blank, or at '.' or '/' after ECHO-like built-ins ("ECHO.", "DIR/W").
  std::size_t end = 0;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '/' && !(end > 0 && line[end] == '.' && pc::dos::sameName(line.substr(0, end), "ECHO"))) ++end;
  std::string name = pc::dos::upperCase(line.substr(0, end));
  // rest keeps the character that ended the command word, so "ECHO hi" gives " hi", "ECHO.x" gives
  // ".x" and "DIR/W" gives "/W".
  std::string rest = line.substr(end);
  std::string argument = trim(rest);

  int code = 0;
  if (name == "ECHO") {
    // The first character of rest is the separator and is dropped, so "ECHO  two" prints " two"
    // with its second blank kept, and "ECHO." prints an empty line.
    if (!rest.empty() && rest[0] == '.') print(rest.substr(1) + "\r\n");
    else if (argument.empty()) print("ECHO is on\r\n");
    else print(rest.substr(1) + "\r\n");
  } else if (name == "EXIT") {
    // Plain EXIT ends with the previous command's code, and a non-numeric argument becomes 0
    // through atoi; this branch returns before lastExitCode_ is updated.
    exit_ = argument.empty() ? lastExitCode_ : std::atoi(argument.c_str());
    return *exit_;
  } else if (name == "REM") {
  } else if (name == "VER") {
    std::uint16_t version = pc::dos::version(machine_);
    char text[64];
    // The low byte of the version word is printed as the major number and the high byte as the
    // minor, so 0x1E05 shows as "5.30".
    std::snprintf(text, sizeof text, "\r\nPCSIM DOS Version %d.%02d\r\n", version & 0xFF, version >> 8);
    print(text);
  } else if (name == "CLS") {
    code = clearScreen();
  } else if (name == "DIR") {
    code = dir(argument);
  } else if (name == "SET") {
    code = set(argument);
  } else if (name == "TYPE") {
    code = type(argument);
  } else if (name == "CD" || name == "CHDIR") {
    code = changeDirectory(argument);
  } else if (name.size() == 2 && name[1] == ':') {
    if (name != "C:") {
      print("Invalid drive\r\n");
      code = 1;
    }
  } else {
    code = runProgram(line.substr(0, end), rest);
  }
  lastExitCode_ = code;
  return code;
}

int ShellCommands::runProgram(const std::string& name, const std::string& tail) {
  std::string path = name;
  // A name with no backslash or colon is looked up in programDirectory_, so with "C:\BIN" the word
  // "FOO" becomes "C:\BIN\FOO"; a name with either character is used as typed.
  if (path.find_first_of("\\:") == std::string::npos) path = programDirectory_ + "\\" + path;
  if (!pc::programRegistry(machine_).contains(path)) {
    print("Bad command or file name\r\n");
    return 1;
  }
  std::vector<std::string> words = pc::DosKernel::splitCommandTail(tail);
  pc::dos::Result result = pc::dos::exec(machine_, path, pc::dos::ExecParameters{tail, &words});
  if (!result.ok()) {
    print(result.error == pc::dos::kInsufficientMemory ? "Not enough memory\r\n" : "Bad command or file name\r\n");
    return 1;
  }
  // Only the low byte of the program's return code is kept, so 258 reads as 2.
  return pc::dos::returnCode(machine_) & 0xFF;
}

int ShellCommands::changeDirectory(const std::string& argument) {
  if (argument.empty()) {
    print("C:\\" + pc::dos::currentDirectory(machine_) + "\r\n");
    return 0;
  }
  if (!pc::dos::changeDirectory(machine_, argument).ok()) {
    print("Invalid directory\r\n");
    return 1;
  }
  return 0;
}

int ShellCommands::clearScreen() {
  pc::Registers r;
  r.ax = 0x0600;  // scroll the whole window: clears it
  r.bx = 0x0700;
  r.cx = 0x0000;
  // AH 06h with AL 0 blanks the window from row 0, column 0 (CX) to row 24, column 79 (DX, 0x18
  // and 0x4F), filling it with attribute 07h from BH.
  r.dx = 0x184F;
  machine_.interrupt(0x10, r);
  pc::Registers home;
  home.ax = 0x0200;
  machine_.interrupt(0x10, home);
  return 0;
}

int ShellCommands::dir(const std::string& argument) {
  std::string pattern = argument.empty() ? std::string("*.*") : argument;
  pc::dos::Result attributes = pc::dos::fileAttributes(machine_, pattern);
  // A pattern that names a directory (attribute bit 10h) is widened to its contents: both "GAMES"
  // and "GAMES\" become "GAMES\*.*".
  if (attributes.ok() && (attributes.value & 0x10)) pattern += pattern.ends_with("\\") ? "*.*" : "\\*.*";
  std::string full = pc::dos::fullPath(machine_, pattern);
  std::string directory = full.substr(0, full.find_last_of('\\'));
  // The root keeps its backslash: "C:\*.*" is cut to "C:" and shown as "C:\".
  if (directory.size() == 2) directory += "\\";
  print(" Volume in drive C has no label\r\n Directory of " + directory + "\r\n\r\n");

  pc::dos::FindResult found;
  // findFirst and findNext write into the current transfer area, so it points at found during the
  // listing, and the caller's area is put back on both ways out.
  pc::dos::TransferArea previousArea = pc::dos::transferArea(machine_);
  pc::dos::setTransferArea(machine_, &found);
  pc::dos::Result r = pc::dos::findFirst(machine_, pattern, 0x10);
  if (!r.ok()) {
    pc::dos::setTransferArea(machine_, previousArea);
    print(r.error == pc::dos::kPathNotFound ? "Path not found\r\n" : "File not found\r\n");
    return 1;
  }
  std::uint64_t files = 0, directories = 0, bytes = 0;
  for (; r.ok(); r = pc::dos::findNext(machine_)) {
    const auto& d = found.data;
    char stamp[32];
    // The packed date holds the day in bits 0-4, the month in bits 5-8 and years since 1980 from
    // bit 9; the time holds minutes in bits 5-10 and hours from bit 11. A year field of 15 prints
    // as "95", and 20 prints as "00".
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d", (d.date >> 5) & 15, d.date & 31, ((d.date >> 9) + 80) % 100,
                  d.time >> 11, (d.time >> 5) & 63);
    bool isDirectory = d.attribute & 0x10;
    std::string size = isDirectory ? "<DIR>         " : grouped(d.size);
    if (size.size() < 14) size.insert(0, 14 - size.size(), ' ');
    print(std::string(stamp) + "  " + size + "  " + found.longName + "\r\n");
    if (isDirectory) ++directories;
    else {
      ++files;
      bytes += d.size;
    }
  }
  pc::dos::setTransferArea(machine_, previousArea);
  pc::Registers space;
  space.ax = 0x3600;
  machine_.interrupt(0x21, space);
  // Function 36h returns sectors per cluster in AX, free clusters in BX and bytes per sector in
  // CX; the product is formed in 64 bits, so 4 × 512 × 60000 gives 122,880,000.
  std::uint64_t freeBytes = std::uint64_t{space.ax} * space.cx * space.bx;
  char summary[160];
  std::snprintf(summary, sizeof summary, "%10llu file(s) %14s bytes\r\n%10llu dir(s)  %14s bytes free\r\n",
                static_cast<unsigned long long>(files), grouped(bytes).c_str(), static_cast<unsigned long long>(directories),
                grouped(freeBytes).c_str());
  print(summary);
  return 0;
}

int ShellCommands::set(const std::string& argument) {
  auto& environment = machine_.environment();
  auto equals = argument.find('=');
  if (equals == std::string::npos) {
    std::string prefix = pc::dos::upperCase(argument);
    bool any = false;
    for (const auto& [name, value] : environment) {
      // rfind at position 0 is a starts-with test on the upper-cased name, so "SET P" lists both
      // PATH and PROMPT, and an empty prefix lists everything.
      if (pc::dos::upperCase(name).rfind(prefix, 0) != 0) continue;
      print(name + "=" + value + "\r\n");
      any = true;
    }
    if (!any && !prefix.empty()) {
      print("Environment variable " + argument + " not defined\r\n");
      return 1;
    }
    return 0;
  }
  std::string name = pc::dos::upperCase(trim(argument.substr(0, equals)));
  // Only the name is trimmed and upper-cased; the value keeps its blanks, so "SET A = x" stores "
  // x" under "A".
  std::string value = argument.substr(equals + 1);
  if (name.empty()) {
    print("Syntax error\r\n");
    return 1;
  }
  // DOS keeps names in upper case; a variable from the host in another case is the same one.
  for (auto it = environment.begin(); it != environment.end();) {
    if (pc::dos::upperCase(it->first) == name) it = environment.erase(it);
    else ++it;
  }
  // An empty value leaves the variable removed, as "SET A=" does.
  if (!value.empty()) environment[name] = value;
  return 0;
}

int ShellCommands::type(const std::string& argument) {
  // An empty argument is still passed to open; the failure is then reported as a missing
  // parameter.
  pc::dos::Result file = pc::dos::open(machine_, argument, pc::dos::OpenMode::read);
  if (!file.ok()) {
    print(argument.empty() ? "Required parameter missing\r\n" : "File not found - " + argument + "\r\n");
    return 1;
  }
  char buffer[4096];
  for (;;) {
    pc::dos::Result got = pc::dos::read(machine_, file.value, buffer, sizeof buffer);
    // A read error or a zero-byte read ends the output, and TYPE still returns 0.
    if (!got.ok() || got.value == 0) break;
    std::string chunk(buffer, got.value);
    auto eof = chunk.find('\x1A');  // DOS text files end at Ctrl-Z
    // Without a Ctrl-Z, eof is npos and substr keeps the whole chunk.
    print(chunk.substr(0, eof));
    if (eof != std::string::npos) break;
  }
  pc::dos::close(machine_, file.value);
  return 0;
}

}  // namespace pcsim
