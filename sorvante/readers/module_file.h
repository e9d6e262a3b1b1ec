// The module file as a reader sees it: a DOS file of bytes, read in whole records (a short read
// is a failure, never invented zeros), skipped over, or read as far as it goes (sample data).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pc {
class Machine;
}

namespace sorvante {

class ModuleFile {
 public:
  // Opens `dosPath` for reading; `isOpen()` tells whether that worked.
  ModuleFile(pc::Machine& machine, const std::string& dosPath);
  ~ModuleFile();
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  bool isOpen() const { return open_; }
  std::uint32_t length() const { return length_; }
  std::uint32_t position() const { return position_; }
  // What the file still holds after the position (0 past its end): a limit for reads whose
  // size comes from the file's own records.
  std::uint32_t bytesLeft() const { return length_ > position_ ? length_ - position_ : 0; }

  // All of `bytes`, or false when the file ends first (the position is then undefined).
  [[nodiscard]] bool read(std::span<std::uint8_t> bytes);
  // As many of `bytes` as the file still holds; returns the count.
  std::uint32_t readSome(std::span<std::uint8_t> bytes);
  // Moves the position; a position past the end is allowed, as DOS allows it (the next read fails).
  bool seek(std::uint32_t position);
  bool skip(std::uint32_t count) { return seek(position_ + count); }

 private:
  pc::Machine& machine_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
  std::uint32_t length_ = 0;
  std::uint32_t position_ = 0;
};

}  // namespace sorvante
