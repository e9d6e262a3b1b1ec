// The real-mode address space: 1 MB plus the high memory area.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pc/registers.h"

namespace pc {

class AddressSpace {
 public:
  static constexpr std::uint32_t kSize = 0x110000;

  // calloc: a large zeroed block comes straight from the system's zero pages, so memory the
  // machine never touches costs neither time nor resident memory.
  AddressSpace() : bytes_(static_cast<std::uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }

  std::uint8_t read8(std::uint32_t linear) const { return bytes_[linear % kSize]; }
  void write8(std::uint32_t linear, std::uint8_t v) { bytes_[linear % kSize] = v; }
  std::uint16_t read16(std::uint32_t linear) const {
    return static_cast<std::uint16_t>(read8(linear) | (read8(linear + 1) << 8));
  }
  void write16(std::uint32_t linear, std::uint16_t v) {
    write8(linear, v & 0xFF);
    write8(linear + 1, v >> 8);
  }
  std::uint32_t read32(std::uint32_t linear) const { return read16(linear) | (std::uint32_t{read16(linear + 2)} << 16); }
  void write32(std::uint32_t linear, std::uint32_t v) {
    write16(linear, v & 0xFFFF);
    write16(linear + 2, v >> 16);
  }

  std::uint8_t read8(FarPtr p) const { return read8(p.linear()); }
  void write8(FarPtr p, std::uint8_t v) { write8(p.linear(), v); }
  std::uint16_t read16(FarPtr p) const { return read16(p.linear()); }
  void write16(FarPtr p, std::uint16_t v) { write16(p.linear(), v); }

  // Direct access for devices that move blocks (DMA, video); `linear + length` must fit.
  std::uint8_t* data(std::uint32_t linear) { return bytes_.get() + linear; }
  const std::uint8_t* data(std::uint32_t linear) const { return bytes_.get() + linear; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
};

// BIOS data area addresses used by the firmware and programs.
namespace bda {
inline constexpr std::uint32_t kEquipment = 0x410;
inline constexpr std::uint32_t kMemorySizeKb = 0x413;
inline constexpr std::uint32_t kShiftFlags = 0x417;
inline constexpr std::uint32_t kShiftFlags2 = 0x418;
inline constexpr std::uint32_t kKeyboardHead = 0x41A;
inline constexpr std::uint32_t kKeyboardTail = 0x41C;
inline constexpr std::uint32_t kKeyboardBuffer = 0x41E;  // 16 words
inline constexpr std::uint32_t kVideoMode = 0x449;
inline constexpr std::uint32_t kScreenColumns = 0x44A;
inline constexpr std::uint32_t kCursorPositions = 0x450;  // 8 pages, column then row
inline constexpr std::uint32_t kCursorShape = 0x460;
inline constexpr std::uint32_t kActivePage = 0x462;
inline constexpr std::uint32_t kCrtPort = 0x463;
inline constexpr std::uint32_t kTickCount = 0x46C;
inline constexpr std::uint32_t kMidnightFlag = 0x470;
inline constexpr std::uint32_t kKeyboardBufferStart = 0x480;
inline constexpr std::uint32_t kKeyboardBufferEnd = 0x482;
inline constexpr std::uint32_t kScreenRowsMinusOne = 0x484;
inline constexpr std::uint32_t kCharacterHeight = 0x485;
}  // namespace bda

}  // namespace pc
