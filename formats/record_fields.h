// Fields of fixed-size records (a sample record, a header block): the offset is checked
// against the record size at compile time, so a layout described with named constants cannot
// read outside its record. Numbers are little- (le) or big-endian (be).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace formats {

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

}  // namespace formats
