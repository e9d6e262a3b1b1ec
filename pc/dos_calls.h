// Inline wrappers over the DOS and BIOS software interrupts, the way a DOS C library offers
// them, so program code reads like DOS code. Every call goes through the vector table
// (a resident program that hooks int 21h sees it). Buffers are host pointers carried in
// `Registers::buffer` / `Registers::text` where real DOS takes DS:DX or ES:BX.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "pc/machine.h"

namespace pc::dos {

// Result of a DOS call: `value` is AX on success; `error` is the DOS error code (0 = success).
struct Result {
  std::uint16_t value = 0;
  std::uint16_t error = 0;
  bool ok() const { return error == 0; }
};

namespace detail {
inline Result call(Machine& m, Registers& r) {
  r.flags &= static_cast<std::uint16_t>(~Registers::kCarry);
  m.interrupt(0x21, r);
  if (r.carry()) return Result{0, r.ax == 0 ? std::uint16_t{1} : r.ax};
  return Result{r.ax, 0};
}
}  // namespace detail

// Error codes DOS reports.
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidBlock = 9;
inline constexpr std::uint16_t kNoMoreFiles = 18;

enum class OpenMode : std::uint8_t { read = 0, write = 1, readWrite = 2 };
enum class SeekOrigin : std::uint8_t { start = 0, current = 1, end = 2 };

// AH=3Dh
inline Result open(Machine& m, const std::string& path, OpenMode mode) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x3D00 | static_cast<std::uint8_t>(mode));
  r.text = path.c_str();
  return detail::call(m, r);
}
// AH=3Ch: creates or truncates.
inline Result create(Machine& m, const std::string& path, std::uint16_t attributes = 0) {
  Registers r;
  r.ax = 0x3C00;
  r.cx = attributes;
  r.text = path.c_str();
  return detail::call(m, r);
}
// AH=3Fh: value = bytes read (0 at end of file).
inline Result read(Machine& m, std::uint16_t handle, void* buffer, std::uint16_t count) {
  Registers r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  r.buffer = buffer;
  return detail::call(m, r);
}
// AH=40h: value = bytes written (fewer when the disk is full).
inline Result write(Machine& m, std::uint16_t handle, const void* buffer, std::uint16_t count) {
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.buffer = const_cast<void*>(buffer);
  return detail::call(m, r);
}
// AH=42h: returns the new 32-bit position in `position`.
inline Result seek(Machine& m, std::uint16_t handle, std::int32_t offset, SeekOrigin origin, std::uint32_t* position = nullptr) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4200 | static_cast<std::uint8_t>(origin));
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
  r.dx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) & 0xFFFF);
  Result result = detail::call(m, r);
  if (result.ok() && position) *position = (std::uint32_t{r.dx} << 16) | r.ax;
  return result;
}
// AH=3Eh
inline Result close(Machine& m, std::uint16_t handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  return detail::call(m, r);
}
// AH=41h
inline Result remove(Machine& m, const std::string& path) {
  Registers r;
  r.ax = 0x4100;
  r.text = path.c_str();
  return detail::call(m, r);
}
// AX=4400h: device information word in `value` (bit 7 set for a character device).
inline Result deviceInfo(Machine& m, std::uint16_t handle) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  Result result = detail::call(m, r);
  if (result.ok()) result.value = r.dx;
  return result;
}
// AX=440Ch: generic IOCTL for character devices; a plain file refuses it (error 1).
inline Result genericIoctl(Machine& m, std::uint16_t handle, std::uint8_t category, std::uint8_t function, void* parameters) {
  Registers r;
  r.ax = 0x440C;
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>((category << 8) | function);
  r.buffer = parameters;
  return detail::call(m, r);
}

// The disk transfer area as DOS lays it out (43 bytes).
struct FindData {
  std::uint8_t reserved[21] = {};
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  char name[13] = {};  // 8.3 or long name cut to 12 characters, zero-terminated
};


// Full file names can be longer than DOS's 12 characters on this machine; `longName` in the
// DTA extension holds the whole name the directory search found.
struct FindResult {
  FindData data;
  std::string longName;
};

// AH=1Ah with a host DTA: the search below fills it.
inline void setTransferArea(Machine& m, FindResult* area) {
  Registers r;
  r.ax = 0x1A00;
  r.buffer = area;
  m.interrupt(0x21, r);
}
// AH=4Eh / 4Fh: uses the transfer area set above.
inline Result findFirst(Machine& m, const std::string& pattern, std::uint16_t attributes) {
  Registers r;
  r.ax = 0x4E00;
  r.cx = attributes;
  r.text = pattern.c_str();
  return detail::call(m, r);
}
inline Result findNext(Machine& m) {
  Registers r;
  r.ax = 0x4F00;
  return detail::call(m, r);
}
// AH=60h: full path of `path` (drive, directory, upper case); empty on failure.
inline std::string fullPath(Machine& m, const std::string& path, Result* result = nullptr) {
  char out[260] = {};
  Registers r;
  r.ax = 0x6000;
  r.text = path.c_str();
  r.buffer = out;
  Result res = detail::call(m, r);
  if (result) *result = res;
  return res.ok() ? std::string(out) : std::string();
}

// AH=48h: value = segment; on failure `maxParagraphs` gets the largest free block.
inline Result allocate(Machine& m, std::uint16_t paragraphs, std::uint16_t* maxParagraphs = nullptr) {
  Registers r;
  r.ax = 0x4800;
  r.bx = paragraphs;
  Result result = detail::call(m, r);
  if (!result.ok() && maxParagraphs) *maxParagraphs = r.bx;
  return result;
}
// AH=49h
inline Result free(Machine& m, std::uint16_t segment) {
  Registers r;
  r.ax = 0x4900;
  r.es = segment;
  return detail::call(m, r);
}
// AX=5802h: value = link state (0 or 1).
inline Result upperMemoryLink(Machine& m) {
  Registers r;
  r.ax = 0x5802;
  Result result = detail::call(m, r);
  if (result.ok()) result.value = r.al();
  return result;
}
// AX=5803h
inline Result setUpperMemoryLink(Machine& m, bool on) {
  Registers r;
  r.ax = 0x5803;
  r.bx = on ? 1 : 0;
  return detail::call(m, r);
}

// AH=25h / 35h
inline void setVector(Machine& m, std::uint8_t number, FarPtr handler) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x2500 | number);
  r.ds = handler.segment;
  r.dx = handler.offset;
  m.interrupt(0x21, r);
}
inline FarPtr getVector(Machine& m, std::uint8_t number) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x3500 | number);
  m.interrupt(0x21, r);
  return FarPtr{r.es, r.bx};
}
// AH=30h: major in the low byte, minor in the high byte, as DOS returns it.
inline std::uint16_t version(Machine& m) {
  Registers r;
  r.ax = 0x3000;
  m.interrupt(0x21, r);
  return r.ax;
}

}  // namespace pc::dos
