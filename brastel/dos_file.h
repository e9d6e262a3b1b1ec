// A file the converter reads or writes through DOS, with the checks the converter makes on
// every call: a read that comes back short is error 100, a write that comes back short is 101.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "brastel/error_numbers.h"
#include "pc/machine.h"

namespace brastel {

class DosFile {
 public:
  explicit DosFile(pc::Machine& machine) : machine_(machine) {}
  ~DosFile();  // closes a file that is still open (a failed conversion)
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  ErrorNumber openForReading(const std::string& path);
  ErrorNumber create(const std::string& path);
  ErrorNumber readBlock(std::span<std::uint8_t> block);
  ErrorNumber writeBlock(std::span<const std::uint8_t> block);
  ErrorNumber seekTo(std::uint32_t position);
  ErrorNumber position(std::uint32_t& out);
  // Moves to the end of the file and tells where that is.
  ErrorNumber seekToEnd(std::uint32_t& size);
  // Cuts the file at the current position (a DOS write of zero bytes).
  ErrorNumber truncateHere();
  ErrorNumber close();
  // Whether the open file is a DOS character device (NUL, a driver) rather than a file.
  bool isDevice();

 private:
  pc::Machine& machine_;
  std::optional<std::uint16_t> handle_;
};

}  // namespace brastel
