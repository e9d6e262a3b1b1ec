// Inline wrappers over the DOS and BIOS software interrupts, the way a DOS C library offers
// them, so program code reads like DOS code. Every call goes through the vector table
// (a resident program that hooks int 21h sees it). Buffers are host pointers carried in
// `Registers::buffer` / `Registers::text` where real DOS takes DS:DX or ES:BX.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
inline constexpr std::uint16_t kInvalidAccess = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kSeekError = 25;
inline constexpr std::uint16_t kFileExists = 80;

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
  r.cx = sizeof(out);  // buffer size (0 means DOS's 128 bytes)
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

// AH=4Ah: value = segment; on failure `maxParagraphs` gets the largest size the block can have.
inline Result resize(Machine& m, std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* maxParagraphs = nullptr) {
  Registers r;
  r.ax = 0x4A00;
  r.es = segment;
  r.bx = paragraphs;
  Result result = detail::call(m, r);
  if (!result.ok() && maxParagraphs) *maxParagraphs = r.bx;
  return result;
}
// AX=5800h / 5801h: allocation strategy (0 first fit, 1 best fit, 2 last fit; +0x40 upper
// memory only, +0x80 upper memory first).
inline Result allocationStrategy(Machine& m) {
  Registers r;
  r.ax = 0x5800;
  return detail::call(m, r);
}
inline Result setAllocationStrategy(Machine& m, std::uint16_t strategy) {
  Registers r;
  r.ax = 0x5801;
  r.bx = strategy;
  return detail::call(m, r);
}

// AH=19h: 0 = A:, 2 = C:.
inline std::uint8_t currentDrive(Machine& m) {
  Registers r;
  r.ax = 0x1900;
  m.interrupt(0x21, r);
  return r.al();
}
// AH=0Eh: value = number of drives.
inline std::uint8_t selectDrive(Machine& m, std::uint8_t drive) {
  Registers r;
  r.ax = 0x0E00;
  r.setDl(drive);
  m.interrupt(0x21, r);
  return r.al();
}
// AH=47h: current directory of `drive` (0 = current, 3 = C:) without drive and leading `\`.
inline std::string currentDirectory(Machine& m, std::uint8_t drive = 0, Result* result = nullptr) {
  char out[260] = {};
  Registers r;
  r.ax = 0x4700;
  r.setDl(drive);
  r.cx = sizeof(out);  // buffer size (0 means DOS's 64 bytes)
  r.buffer = out;
  Result res = detail::call(m, r);
  if (result) *result = res;
  return res.ok() ? std::string(out) : std::string();
}
// AH=3Bh
inline Result changeDirectory(Machine& m, const std::string& path) {
  Registers r;
  r.ax = 0x3B00;
  r.text = path.c_str();
  return detail::call(m, r);
}
// AH=39h / 3Ah
inline Result makeDirectory(Machine& m, const std::string& path) {
  Registers r;
  r.ax = 0x3900;
  r.text = path.c_str();
  return detail::call(m, r);
}
inline Result removeDirectory(Machine& m, const std::string& path) {
  Registers r;
  r.ax = 0x3A00;
  r.text = path.c_str();
  return detail::call(m, r);
}
// AH=56h: the new name travels in `buffer` where DOS takes ES:DI.
inline Result rename(Machine& m, const std::string& from, const std::string& to) {
  Registers r;
  r.ax = 0x5600;
  r.text = from.c_str();
  r.buffer = const_cast<char*>(to.c_str());
  return detail::call(m, r);
}
// AX=4300h: value = attributes.
inline Result fileAttributes(Machine& m, const std::string& path) {
  Registers r;
  r.ax = 0x4300;
  r.text = path.c_str();
  Result result = detail::call(m, r);
  if (result.ok()) result.value = r.cx;
  return result;
}
// AH=45h
inline Result duplicateHandle(Machine& m, std::uint16_t handle) {
  Registers r;
  r.ax = 0x4500;
  r.bx = handle;
  return detail::call(m, r);
}

// Where the directory search writes: a host FindResult, or DOS's 43-byte layout in memory.
struct TransferArea {
  FarPtr address;
  FindResult* host = nullptr;
};
// AH=2Fh
inline TransferArea transferArea(Machine& m) {
  Registers r;
  r.ax = 0x2F00;
  m.interrupt(0x21, r);
  return TransferArea{FarPtr{r.es, r.bx}, static_cast<FindResult*>(r.buffer)};
}
// AH=1Ah with both parts, as saved by `transferArea`.
inline void setTransferArea(Machine& m, const TransferArea& area) {
  Registers r;
  r.ax = 0x1A00;
  r.ds = area.address.segment;
  r.dx = area.address.offset;
  r.buffer = area.host;
  m.interrupt(0x21, r);
}

// AH=62h / 51h: current PSP segment. AH=50h sets it.
inline std::uint16_t currentPsp(Machine& m) {
  Registers r;
  r.ax = 0x6200;
  m.interrupt(0x21, r);
  return r.bx;
}
inline void setCurrentPsp(Machine& m, std::uint16_t segment) {
  Registers r;
  r.ax = 0x5000;
  r.bx = segment;
  m.interrupt(0x21, r);
}
// AH=34h: address of the InDOS flag (the critical-error flag is the byte before it).
inline FarPtr inDosFlag(Machine& m) {
  Registers r;
  r.ax = 0x3400;
  m.interrupt(0x21, r);
  return FarPtr{r.es, r.bx};
}
// AX=5D06h: address of DOS's swappable data area; its first byte is the critical-error flag.
inline FarPtr criticalErrorFlag(Machine& m) {
  Registers r;
  r.ax = 0x5D06;
  m.interrupt(0x21, r);
  return FarPtr{r.ds, r.si};
}
// AX=3300h / 3301h: Ctrl-C checking on every DOS call.
inline bool breakChecking(Machine& m) {
  Registers r;
  r.ax = 0x3300;
  m.interrupt(0x21, r);
  return r.dl() != 0;
}
inline void setBreakChecking(Machine& m, bool on) {
  Registers r;
  r.ax = 0x3301;
  r.setDl(on ? 1 : 0);
  m.interrupt(0x21, r);
}

// AH=59h (BX = 0) and AX=5D0Ah: the extended error information as a program saves and
// restores it: AX, BX, CX, DX, SI, DI, DS, ES and three reserved words.
struct ExtendedError {
  std::uint16_t words[11] = {};
  std::uint16_t error() const { return words[0]; }
};
inline ExtendedError extendedError(Machine& m) {
  Registers r;
  r.ax = 0x5900;
  r.bx = 0;
  m.interrupt(0x21, r);
  ExtendedError e;
  std::uint16_t values[8] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
  std::memcpy(e.words, values, sizeof(values));
  return e;
}
inline void setExtendedError(Machine& m, const ExtendedError& e) {
  Registers r;
  r.ax = 0x5D0A;
  r.buffer = const_cast<ExtendedError*>(&e);
  m.interrupt(0x21, r);
}

// AH=31h: the running program stays resident with `paragraphs` of its PSP block once it
// returns from `run` (which it does right after this call); its handlers stay hooked and the
// machine keeps the program object.
inline void keepResident(Machine& m, std::uint8_t exitCode, std::uint16_t paragraphs) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x3100 | exitCode);
  r.dx = paragraphs;
  m.interrupt(0x21, r);
}

// AX=4B00h: runs a program through the machine's program registry and returns when it has
// ended. `commandTail` is the command line after the program name, as DOS passes it; callers
// that already have the words (names with blanks) pass them in `words` instead.
struct ExecParameters {
  std::string commandTail;
  const std::vector<std::string>* words = nullptr;
};
inline Result exec(Machine& m, const std::string& program, const ExecParameters& parameters) {
  Registers r;
  r.ax = 0x4B00;
  r.text = program.c_str();
  r.buffer = const_cast<ExecParameters*>(&parameters);
  return detail::call(m, r);
}
inline Result exec(Machine& m, const std::string& program, const std::string& commandTail) {
  return exec(m, program, ExecParameters{commandTail, nullptr});
}
// AH=4Dh: exit code of the last program run in the low byte, how it ended in the high byte
// (0 normal, 1 Ctrl-C, 2 critical error, 3 stayed resident).
inline std::uint16_t returnCode(Machine& m) {
  Registers r;
  r.ax = 0x4D00;
  m.interrupt(0x21, r);
  return r.ax;
}

// Console through DOS: AH=02h writes a character, AH=08h reads one (extended keys as 0 and
// then the scan code, Ctrl-C checked), AH=0Bh tells whether one is waiting.
inline void writeCharacter(Machine& m, char c) {
  Registers r;
  r.ax = 0x0200;
  r.setDl(static_cast<std::uint8_t>(c));
  m.interrupt(0x21, r);
}
// Writes `text` to standard output (handle 1).
inline Result print(Machine& m, const std::string& text) {
  return write(m, 1, text.data(), static_cast<std::uint16_t>(text.size() > 0xFFFF ? 0xFFFF : text.size()));
}
inline std::uint8_t readCharacter(Machine& m) {
  Registers r;
  r.ax = 0x0800;
  m.interrupt(0x21, r);
  return r.al();
}
inline bool characterReady(Machine& m) {
  Registers r;
  r.ax = 0x0B00;
  m.interrupt(0x21, r);
  return r.al() == 0xFF;
}
// AH=0Ah: reads a line of at most `maxLength` characters with echo and editing.
inline std::string readLine(Machine& m, std::uint8_t maxLength = 127) {
  std::uint8_t buffer[258] = {};
  buffer[0] = static_cast<std::uint8_t>(maxLength < 255 ? maxLength + 1 : 255);
  Registers r;
  r.ax = 0x0A00;
  r.buffer = buffer;
  m.interrupt(0x21, r);
  return std::string(reinterpret_cast<const char*>(buffer + 2), buffer[1]);
}

}  // namespace pc::dos
