// A DOS file system in memory behind int 21h, for running the converter on a machine in
// tests: files by full path, read-only files, a disk that fills up, and a log of the file calls.
// What the program writes to standard output (handle 1) is appended to `console`.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace brastel::test {

// Serves int 21h by the function number in AH, keeping every file in `files` under the path
// `fullPath` gives it and every open handle in `handles_`.
class MemoryDos {
 public:
  struct File {
    std::vector<std::uint8_t> bytes;
    bool readOnly = false;
  };

  // The handler captures `this`, so the object must outlive any int 21h the program can still
  // raise.
  MemoryDos(pc::Machine& machine, std::string& console) : console_(console) {
    machine.setVector(0x21, machine.registerHandler([this](pc::Registers& r) { call(r); }));
  }

  std::map<std::string, File> files;  // by full path
  // Only growth is charged; truncation and create-over return the freed bytes.
  std::size_t freeBytes = SIZE_MAX;   // disk space left for growing files
  // Writes to standard output are not logged here.
  std::vector<std::uint8_t> calls;    // AH of every call

  // The key goes through `fullPath`, so "song.mod" and "C:\SONG.MOD" name the same entry.
  void put(const std::string& path, std::vector<std::uint8_t> bytes, bool readOnly = false) {
    files[fullPath(path)] = File{std::move(bytes), readOnly};
  }
  const File* find(const std::string& path) const {
    auto it = files.find(fullPath(path));
    return it == files.end() ? nullptr : &it->second;
  }
  std::size_t openHandles() const { return handles_.size(); }

  // Upper case, backslashes, drive C: and the root as current directory.
  static std::string fullPath(const std::string& path) {
    std::string out;
    for (char c : path) out.push_back(c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // "a/b" becomes "C:\A\B", "\X" becomes "C:\X", and "d:x" keeps its drive as "D:X".
    if (out.size() < 2 || out[1] != ':') out = (out.starts_with("\\") ? "C:" : "C:\\") + out;
    return out;
  }

 private:
  struct Handle {
    std::string path;
    std::uint32_t position = 0;
    bool writable = false;
  };

  void fail(pc::Registers& r, std::uint16_t error) {
    r.ax = error;
    r.setCarry(true);
  }

  Handle* handle(std::uint16_t number) {
    auto it = handles_.find(number);
    return it == handles_.end() ? nullptr : &it->second;
  }

  std::uint16_t open(const std::string& path, bool writable) {
    // The lowest free number from 5 up: with 5 and 6 open and 5 then closed, the next open gets 5.
    std::uint16_t number = 5;
    while (handles_.count(number)) ++number;
    handles_[number] = Handle{path, 0, writable};
    return number;
  }

  void call(pc::Registers& r) {
    // Taken before the log and the handle table, so handle 1 needs no open and its writes always
    // report the full count.
    if (r.ah() == 0x40 && r.bx == kStandardOutput) {
      console_.append(static_cast<const char*>(r.buffer), r.cx);
      r.ax = r.cx;
      return;
    }
    calls.push_back(r.ah());
    switch (r.ah()) {
      case 0x3C: {  // create or truncate
        std::string path = fullPath(r.text);
        auto it = files.find(path);
        // A read-only file fails with 5 and keeps its bytes; otherwise its old size goes back to
        // `freeBytes` before it is emptied.
        if (it != files.end() && it->second.readOnly) return fail(r, 5);
        if (it != files.end()) freeBytes += it->second.bytes.size();
        files[path] = File{};
        r.ax = open(path, true);
        return;
      }
      case 0x3D: {  // open
        std::string path = fullPath(r.text);
        auto it = files.find(path);
        if (it == files.end()) return fail(r, 2);
        // The low two bits of AL are the access mode; any nonzero mode asks for writing.
        if ((r.al() & 3) != 0 && it->second.readOnly) return fail(r, 5);
        r.ax = open(path, (r.al() & 3) != 0);
        return;
      }
      case 0x3E:
        if (!handles_.erase(r.bx)) return fail(r, 6);
        return;
      case 0x3F: {  // read
        Handle* h = handle(r.bx);
        if (!h) return fail(r, 6);
        auto& bytes = files[h->path].bytes;
        // Reading at or past the end gives 0 bytes and no error.
        std::size_t available = h->position < bytes.size() ? bytes.size() - h->position : 0;
        std::size_t count = std::min<std::size_t>(r.cx, available);
        if (count) std::memcpy(r.buffer, bytes.data() + h->position, count);
        h->position += static_cast<std::uint32_t>(count);
        r.ax = static_cast<std::uint16_t>(count);
        return;
      }
      case 0x40: {  // write; zero bytes cut the file at the position
        Handle* h = handle(r.bx);
        if (!h) return fail(r, 6);
        if (!h->writable) return fail(r, 5);
        auto& bytes = files[h->path].bytes;
        // A zero-byte write cuts the file at the position; a position at or past the end leaves it
        // as is.
        if (r.cx == 0) {
          if (h->position < bytes.size()) {
            freeBytes += bytes.size() - h->position;
            bytes.resize(h->position);
          }
          r.ax = 0;
          return;
        }
        std::size_t end = std::size_t{h->position} + r.cx;
        std::size_t growth = end > bytes.size() ? end - bytes.size() : 0;
        std::size_t count = r.cx;
        // When space runs short the write is partial: a 10-byte file at position 8 with CX 6 grows
        // by 4, so with 1 byte free only 3 are written and AX is 3.
        if (growth > freeBytes) count -= growth - freeBytes;
        if (h->position + count > bytes.size()) {
          freeBytes -= h->position + count - bytes.size();
          bytes.resize(h->position + count);
        }
        if (count) std::memcpy(bytes.data() + h->position, r.buffer, count);
        h->position += static_cast<std::uint32_t>(count);
        r.ax = static_cast<std::uint16_t>(count);
        return;
      }
      case 0x42: {  // seek
        Handle* h = handle(r.bx);
        if (!h) return fail(r, 6);
        // The offset is CX:DX as a signed 32-bit value; AL 0 counts from the start, 1 from the
        // position, any other value from the end.
        std::int64_t offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
        std::int64_t base = r.al() == 0 ? 0 : r.al() == 1 ? h->position : static_cast<std::int64_t>(files[h->path].bytes.size());
        // A result before the start fails with 0x19; one past the end is accepted, and a later
        // write fills the gap with zeros.
        if (base + offset < 0) return fail(r, 0x19);
        h->position = static_cast<std::uint32_t>(base + offset);
        r.dx = static_cast<std::uint16_t>(h->position >> 16);
        r.ax = static_cast<std::uint16_t>(h->position & 0xFFFF);
        return;
      }
      case 0x60: {  // full path
        std::string path = fullPath(r.text);
        std::strcpy(static_cast<char*>(r.buffer), path.c_str());
        return;
      }
      default:
        // Any other function fails with 1.
        return fail(r, 1);
    }
  }

  static constexpr std::uint16_t kStandardOutput = 1;
  std::string& console_;
  std::map<std::uint16_t, Handle> handles_;
};

}  // namespace brastel::test
