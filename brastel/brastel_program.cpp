// Banner, usage, files, conversion and the exit handler's failure text.
#include "brastel/brastel_program.h"

#include <string>

#include "console/standard_output.h"
#include "brastel/dos_file.h"
#include "brastel/mod_header.h"
#include "brastel/mod_to_far.h"
#include "console/number_text.h"
#include "memory/pools.h"
#include "pc/dos_calls.h"

namespace brastel {

namespace {

void printBanner(pc::Machine& machine) {
  console::writeLine(machine, "BRASTEL - MOD to FAR converter, version 1.02");
  console::writeLine(machine, "Released 14 March 1994");
  console::writeLine(machine, "Written by Tamsin Vael");
}

// Runs at every end of the program: a failure is reported with its number, on a new line
// and with the bell, and nothing else is said about it.
int exitWith(pc::Machine& machine, ErrorNumber error) {
  if (error != kSuccess) {
    console::writeText(machine, "\r\n\a");
    console::writeLine(machine, kFailureText + std::to_string(error));
  }
  return error;
}

// The converter never writes over its own source: DOS would truncate it on create. Both
// names are expanded to full paths, which tells apart every spelling of the same file.
bool namesSameFile(pc::Machine& machine, const std::string& source, const std::string& destination) {
  const std::string sourcePath = pc::dos::fullPath(machine, source);
  const std::string destinationPath = pc::dos::fullPath(machine, destination);
  return !sourcePath.empty() && sourcePath == destinationPath;
}

ErrorNumber writeFar(pc::Machine& machine, DosFile& source, DosFile& destination, const std::string& sourcePath, std::uint8_t transpose) {
  console::writeLine(machine, kConvertingText);
  ConversionOptions options;
  options.transpose = transpose;
  options.wowFile = hasWowExtension(sourcePath);
  if (auto error = convertModToFar(source, destination, options)) return error;
  if (auto error = source.close()) return error;
  return destination.close();
}

ErrorNumber convertFiles(pc::Machine& machine, const std::string& sourcePath, const std::string& destinationPath, std::uint8_t transpose) {
  DosFile source(machine);
  DosFile destination(machine);
  if (auto error = source.openForReading(sourcePath)) return error;
  if (namesSameFile(machine, sourcePath, destinationPath)) return kSharingViolation;
  if (auto error = destination.create(destinationPath)) return error;
  const bool destinationIsFile = !destination.isDevice();
  if (auto error = writeFar(machine, source, destination, sourcePath, transpose)) {
    // A half-written FAR file would only mislead a player: the file this run created goes.
    if (destinationIsFile) {
      destination.close();
      pc::dos::remove(machine, destinationPath);
    }
    return error;
  }
  console::writeLine(machine, "");
  console::writeLine(machine, kSuccessText);
  return kSuccess;
}

}  // namespace

std::uint8_t transposeOfArgument(const std::string& text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(console::textToNumber(text).value) & 0xFF);
}

int Brastel::run(pc::Machine& machine, const std::vector<std::string>& args) {
  // The memory unit's start-up: the program heap pool and the main list. The converter
  // gathers no DOS blocks; its one buffer comes straight from the run-time heap.
  memory::Pools pools(machine.settings().programHeapBytes);
  printBanner(machine);
  if (args.size() < 3) {
    console::writeLine(machine, kUsageText);
    return 0;
  }
  const std::uint8_t transpose = args.size() > 3 ? transposeOfArgument(args[3]) : 0;
  return exitWith(machine, convertFiles(machine, args[1], args[2], transpose));
}

}  // namespace brastel
