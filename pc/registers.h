// The register set handed to interrupt handlers and software-interrupt calls.
#pragma once

#include <cstdint>

namespace pc {

// Segment:offset address as a real-mode program sees it.
struct FarPtr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  constexpr std::uint32_t linear() const { return (std::uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  std::uint16_t flags = 0;

  // Programs are native code whose data is ordinary C++ memory, so calls that take a
  // DS:DX or ES:BX buffer in real DOS carry a host pointer here instead.
  void* buffer = nullptr;
  const char* text = nullptr;

  static constexpr std::uint16_t kCarry = 0x0001;
  static constexpr std::uint16_t kZero = 0x0040;
  static constexpr std::uint16_t kInterrupt = 0x0200;

  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setBl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void setCh(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setCl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
  void setDh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
  void setDl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }

  bool carry() const { return (flags & kCarry) != 0; }
  void setCarry(bool on) { flags = on ? (flags | kCarry) : (flags & ~kCarry); }
  bool zero() const { return (flags & kZero) != 0; }
  void setZero(bool on) { flags = on ? (flags | kZero) : (flags & ~kZero); }
};

}  // namespace pc
