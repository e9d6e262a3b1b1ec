// Open files of DOS: the system file table shared by all programs and each program's handle
// table (20 handles, inherited on program execution).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/character_device.h"

namespace pc::dos {

struct OpenFile {
  int fd = -1;                          // host descriptor of a plain file
  CharacterDevice* device = nullptr;    // or the device behind the handle
  std::uint8_t access = 0;              // 0 read, 1 write, 2 read and write
  bool written = false;
  bool noInherit = false;               // opened with bit 7 of the access mode
  int references = 0;
};

class FileTable {
 public:
  static constexpr std::size_t kHandlesPerProgram = 20;
  static constexpr std::size_t kSystemFiles = 64;
  static constexpr std::uint8_t kClosed = 0xFF;
  using HandleTable = std::array<std::uint8_t, kHandlesPerProgram>;

  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Places an open file in the system table and a handle of `owner`; error 4 when full.
  struct Opened {
    std::uint16_t handle = 0;
    std::uint16_t error = 0;
  };
  Opened add(std::uint16_t owner, OpenFile file);
  OpenFile* find(std::uint16_t owner, std::uint16_t handle);
  std::uint16_t close(std::uint16_t owner, std::uint16_t handle);
  Opened duplicate(std::uint16_t owner, std::uint16_t handle);
  std::uint16_t forceDuplicate(std::uint16_t owner, std::uint16_t handle, std::uint16_t target);

  // A new program gets copies of its parent's handles; its end closes them.
  void inherit(std::uint16_t parent, std::uint16_t child);
  void closeAll(std::uint16_t owner);
  bool hasTable(std::uint16_t owner) const { return tables_.count(owner) != 0; }
  void createTable(std::uint16_t owner) { table(owner); }

 private:
  HandleTable& table(std::uint16_t owner);
  void release(std::uint8_t index);

  std::array<OpenFile, kSystemFiles> files_{};
  std::map<std::uint16_t, HandleTable> tables_;
};

}  // namespace pc::dos
