// Bounded reading of bytes that a reader holds in memory (a header buffer, a pattern, a
// chunk): it cannot read outside its span, and a read that would run past the end yields
// no value (std::nullopt) and leaves the position where it was, instead of inventing zeros.
// Fixed-size records it hands out (record<N>) are read with the accessors of record_fields.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/record_fields.h"

namespace formats {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // False (position unchanged) when `position` lies past the end.
  bool seek(std::size_t position);
  bool skip(std::size_t count);

  [[nodiscard]] std::optional<std::uint8_t> u8();
  [[nodiscard]] std::optional<std::uint16_t> u16le();
  [[nodiscard]] std::optional<std::uint16_t> u16be();
  [[nodiscard]] std::optional<std::uint32_t> u32le();
  [[nodiscard]] std::optional<std::uint32_t> u32be();
  // The next `count` bytes.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> take(std::size_t count);
  // The next `count` bytes as a reader of their own (a chunk, a pattern).
  [[nodiscard]] std::optional<ByteReader> sub(std::size_t count);
  // The next N bytes as a fixed-size record for the field accessors below.
  template <std::size_t N>
  [[nodiscard]] std::optional<std::span<const std::uint8_t, N>> record() {
    auto bytes = take(N);
    if (!bytes) return std::nullopt;
    return std::span<const std::uint8_t, N>(bytes->data(), N);
  }

  // Reads at an absolute offset without moving; nullopt when outside the span.
  [[nodiscard]] std::optional<std::uint8_t> u8At(std::size_t offset) const;
  [[nodiscard]] std::optional<std::uint16_t> u16leAt(std::size_t offset) const;
  [[nodiscard]] std::optional<std::uint16_t> u16beAt(std::size_t offset) const;
  [[nodiscard]] std::optional<std::uint32_t> u32leAt(std::size_t offset) const;
  [[nodiscard]] std::optional<std::uint32_t> u32beAt(std::size_t offset) const;
  // The bytes [offset, offset + count) as a reader; nullopt when they do not all lie inside.
  [[nodiscard]] std::optional<ByteReader> subAt(std::size_t offset, std::size_t count) const;
  // True when the bytes at `offset` spell `text` exactly (false when they lie outside).
  bool matchesAt(std::size_t offset, std::string_view text) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace formats
