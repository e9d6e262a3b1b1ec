// Bounded reading of bytes that a reader holds in memory (a header buffer, a pattern, a
// chunk): it cannot read outside its span, and a read that would run past the end yields
// no value (std::nullopt) and leaves the position where it was, instead of inventing zeros.
// Fixed-layout records use the compile-time checked field accessors at the bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brellix {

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

// --- Fields of fixed-size records: the offset is checked against the record size at compile
// time, so a layout described with named constants cannot read outside its record.
template <std::size_t Offset, std::size_t N>
constexpr std::uint8_t byteAt(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + 1 <= N);
  return r[Offset];
}
template <std::size_t Offset, std::size_t N>
constexpr std::uint16_t le16At(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + 2 <= N);
  return static_cast<std::uint16_t>(r[Offset] | (r[Offset + 1] << 8));
}
template <std::size_t Offset, std::size_t N>
constexpr std::uint16_t be16At(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + 2 <= N);
  return static_cast<std::uint16_t>((r[Offset] << 8) | r[Offset + 1]);
}
template <std::size_t Offset, std::size_t N>
constexpr std::uint32_t le32At(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + 4 <= N);
  return std::uint32_t{r[Offset]} | (std::uint32_t{r[Offset + 1]} << 8) | (std::uint32_t{r[Offset + 2]} << 16) |
         (std::uint32_t{r[Offset + 3]} << 24);
}
template <std::size_t Offset, std::size_t N>
constexpr std::uint32_t be32At(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + 4 <= N);
  return (std::uint32_t{r[Offset]} << 24) | (std::uint32_t{r[Offset + 1]} << 16) | (std::uint32_t{r[Offset + 2]} << 8) |
         std::uint32_t{r[Offset + 3]};
}
template <std::size_t Offset, std::size_t Count, std::size_t N>
constexpr std::span<const std::uint8_t, Count> fieldAt(std::span<const std::uint8_t, N> r) {
  static_assert(Offset + Count <= N);
  return r.template subspan<Offset, Count>();
}
template <std::size_t Offset, std::size_t N>
constexpr bool textAt(std::span<const std::uint8_t, N> r, std::string_view text) {
  static_assert(Offset <= N);
  if (text.size() > N - Offset) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (r[Offset + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

}  // namespace brellix
