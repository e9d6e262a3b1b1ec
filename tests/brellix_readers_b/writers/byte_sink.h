// Growable byte buffer for building module files in tests: numbers of either byte order,
// fixed-width text fields, and patching of fields whose value is known only later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brellix::testing {

class ByteSink {
 public:
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

  void u8(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
  void u16le(unsigned value) {
    u8(value);
    u8(value >> 8);
  }
  void u16be(unsigned value) {
    u8(value >> 8);
    u8(value);
  }
  void u32le(std::uint32_t value) {
    u16le(value & 0xFFFF);
    u16le(value >> 16);
  }
  void u32be(std::uint32_t value) {
    u16be(value >> 16);
    u16be(value & 0xFFFF);
  }
  // Text cut or zero-padded to exactly width bytes.
  void text(std::string_view value, std::size_t width, std::uint8_t pad = 0) {
    for (std::size_t i = 0; i < width; ++i) u8(i < value.size() ? static_cast<std::uint8_t>(value[i]) : pad);
  }
  void append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  void fill(std::size_t count, std::uint8_t value) { bytes_.insert(bytes_.end(), count, value); }
  void padTo(std::size_t length) {
    if (bytes_.size() < length) fill(length - bytes_.size(), 0);
  }

  void patch8(std::size_t at, unsigned value) { bytes_.at(at) = static_cast<std::uint8_t>(value); }
  void patch16le(std::size_t at, unsigned value) {
    patch8(at, value);
    patch8(at + 1, value >> 8);
  }
  void patch32be(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) patch8(at + static_cast<std::size_t>(i), value >> (24 - 8 * i));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brellix::testing
