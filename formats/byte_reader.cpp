// Bounded byte reader.
#include "formats/byte_reader.h"

namespace formats {

bool ByteReader::seek(std::size_t position) {
  // The end itself is a valid position; past it, the position stays unchanged.
  if (position > bytes_.size()) return false;
  position_ = position;
  return true;
}

bool ByteReader::skip(std::size_t count) {
  // Comparing with remaining() avoids overflowing position_ + count.
  if (count > remaining()) return false;
  position_ += count;
  return true;
}

std::optional<std::span<const std::uint8_t>> ByteReader::take(std::size_t count) {
  if (count > remaining()) return std::nullopt;
  // The span is a view into the same bytes, not a copy; on failure the position does not move.
  auto bytes = bytes_.subspan(position_, count);
  position_ += count;
  return bytes;
}

std::optional<ByteReader> ByteReader::sub(std::size_t count) {
  auto bytes = take(count);
  if (!bytes) return std::nullopt;
  // This reader moves past the bytes; the new reader starts at 0 over just those bytes.
  return ByteReader(*bytes);
}

std::optional<std::uint8_t> ByteReader::u8() {
  // Sequential reads share the bounds check of the At forms and advance only on success.
  auto v = u8At(position_);
  if (v) position_ += 1;
  return v;
}

std::optional<std::uint16_t> ByteReader::u16le() {
  auto v = u16leAt(position_);
  if (v) position_ += 2;
  return v;
}

std::optional<std::uint16_t> ByteReader::u16be() {
  auto v = u16beAt(position_);
  if (v) position_ += 2;
  return v;
}

std::optional<std::uint32_t> ByteReader::u32le() {
  auto v = u32leAt(position_);
  if (v) position_ += 4;
  return v;
}

std::optional<std::uint32_t> ByteReader::u32be() {
  auto v = u32beAt(position_);
  if (v) position_ += 4;
  return v;
}

namespace {
// Checks offset first so size - offset cannot wrap: size 10, offset 8 fits count 2 but not 3.
bool fits(std::size_t offset, std::size_t count, std::size_t size) { return offset <= size && count <= size - offset; }
}  // namespace

std::optional<std::uint8_t> ByteReader::u8At(std::size_t offset) const {
  if (!fits(offset, 1, bytes_.size())) return std::nullopt;
  return bytes_[offset];
}

std::optional<std::uint16_t> ByteReader::u16leAt(std::size_t offset) const {
  if (!fits(offset, 2, bytes_.size())) return std::nullopt;
  // Low byte first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::optional<std::uint16_t> ByteReader::u16beAt(std::size_t offset) const {
  if (!fits(offset, 2, bytes_.size())) return std::nullopt;
  // High byte first: bytes 0x12, 0x34 give 0x1234.
  return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
}

std::optional<std::uint32_t> ByteReader::u32leAt(std::size_t offset) const {
  if (!fits(offset, 4, bytes_.size())) return std::nullopt;
  return std::uint32_t{bytes_[offset]} | (std::uint32_t{bytes_[offset + 1]} << 8) | (std::uint32_t{bytes_[offset + 2]} << 16) |
         (std::uint32_t{bytes_[offset + 3]} << 24);
}

std::optional<std::uint32_t> ByteReader::u32beAt(std::size_t offset) const {
  if (!fits(offset, 4, bytes_.size())) return std::nullopt;
  return (std::uint32_t{bytes_[offset]} << 24) | (std::uint32_t{bytes_[offset + 1]} << 16) | (std::uint32_t{bytes_[offset + 2]} << 8) |
         std::uint32_t{bytes_[offset + 3]};
}

std::optional<ByteReader> ByteReader::subAt(std::size_t offset, std::size_t count) const {
  // Unlike sub, this leaves the read position where it was.
  if (!fits(offset, count, bytes_.size())) return std::nullopt;
  return ByteReader(bytes_.subspan(offset, count));
}

bool ByteReader::matchesAt(std::size_t offset, std::string_view text) const {
  // Data too short for the text gives false; empty text matches at any offset up to the size.
  if (!fits(offset, text.size(), bytes_.size())) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (bytes_[offset + i] != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

}  // namespace formats
