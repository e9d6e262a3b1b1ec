// A growing file image for building module fixtures: numbers of either byte order, fixed-width
// text fields, and patching of fields whose value is known only later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace formats::writers {

class ByteWriter {
 public:
  void u8(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
  void le16(unsigned value) {
    u8(value);
    u8(value >> 8);
  }
  void le32(std::uint32_t value) {
    le16(value & 0xFFFF);
    le16(value >> 16);
  }
  void be16(unsigned value) {
    u8(value >> 8);
    u8(value);
  }
  void be32(std::uint32_t value) {
    be16(value >> 16);
    be16(value & 0xFFFF);
  }
  // Text cut or padded (with zeros unless told otherwise) to exactly width bytes.
  void text(std::string_view value, std::size_t width, std::uint8_t pad = 0) {
    for (std::size_t i = 0; i < width; ++i) u8(i < value.size() ? static_cast<unsigned char>(value[i]) : pad);
  }
  void raw(std::string_view value) { text(value, value.size()); }
  void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void fill(std::size_t count, std::uint8_t value = 0) { bytes_.insert(bytes_.end(), count, value); }
  void padTo(std::size_t size, std::uint8_t value = 0) {
    if (bytes_.size() < size) fill(size - bytes_.size(), value);
  }
  void alignTo(std::size_t unit) { padTo((bytes_.size() + unit - 1) / unit * unit); }

  void put8(std::size_t at, unsigned value) { bytes_.at(at) = static_cast<std::uint8_t>(value); }
  void putLe16(std::size_t at, unsigned value) {
    put8(at, value);
    put8(at + 1, value >> 8);
  }
  void putBe32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) put8(at + static_cast<std::size_t>(i), value >> (24 - 8 * i));
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Every loader refuses files shorter than its 2048-byte header buffer.
inline constexpr std::size_t kMinimumFileSize = 2048;

}  // namespace formats::writers
