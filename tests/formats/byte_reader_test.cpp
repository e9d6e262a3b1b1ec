// The bounded byte reader and the compile-time checked record fields.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "formats/byte_reader.h"

namespace formats {
namespace {

// Six distinct bytes, so every read shows which bytes it took and in which order: the first two
// are 0x3412 as little-endian and 0x1234 as big-endian.
constexpr std::array<std::uint8_t, 6> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

TEST(ByteReader, ReadsNumbersInBothByteOrders) {
  ByteReader r(kBytes);
  EXPECT_EQ(r.u16le(), 0x3412);
  // Reads advance the position: u16le took bytes 0–1, so u16be takes bytes 2–3 and leaves two of
  // the six.
  EXPECT_EQ(r.u16be(), 0x5678);
  EXPECT_EQ(r.remaining(), 2u);
  ASSERT_TRUE(r.seek(0));
  EXPECT_EQ(r.u32le(), 0x78563412u);
  // seek(1) makes u32be take bytes 1–4, which leaves exactly one byte, 0xBC, for u8.
  ASSERT_TRUE(r.seek(1));
  EXPECT_EQ(r.u32be(), 0x3456789Au);
  EXPECT_EQ(r.u8(), 0xBC);
}

TEST(ByteReader, ShortReadYieldsNothingAndKeepsThePosition) {
  ByteReader r(kBytes);
  // After skipping five bytes only one remains, so every read wider than a byte must fail.
  ASSERT_TRUE(r.skip(5));
  EXPECT_EQ(r.u16le(), std::nullopt);
  EXPECT_EQ(r.u32be(), std::nullopt);
  EXPECT_EQ(r.take(2), std::nullopt);
  // The failed reads did not move the position, so the last byte can still be read.
  EXPECT_EQ(r.position(), 5u);
  EXPECT_EQ(r.u8(), 0xBC);
  EXPECT_EQ(r.u8(), std::nullopt);
  EXPECT_FALSE(r.skip(1));
  // Seeking to the end (6) is allowed; one past it (7) is not.
  EXPECT_FALSE(r.seek(7));
  EXPECT_TRUE(r.seek(6));
}

TEST(ByteReader, SubReadersAreClippedToTheirChunk) {
  ByteReader r(kBytes);
  ASSERT_TRUE(r.skip(1));
  // sub(3) covers bytes 1–3 (0x34 0x56 0x78) and moves the parent past them to 4.
  auto chunk = r.sub(3);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(r.position(), 4u);
  EXPECT_EQ(chunk->size(), 3u);
  EXPECT_EQ(chunk->u16be(), 0x3456);
  EXPECT_EQ(chunk->u16be(), std::nullopt);  // 0x78 is the chunk's last byte
  EXPECT_EQ(chunk->u8(), 0x78);
  // The parent has two bytes left, so sub(3) fails; subAt is absolute, and 4 + 3 = 7 runs past six
  // bytes.
  EXPECT_EQ(r.sub(3), std::nullopt);
  EXPECT_FALSE(r.subAt(4, 3));
  // An offset of the largest size_t plus a length of 2 would wrap to 1 if added unchecked; it must
  // still be refused.
  EXPECT_FALSE(r.subAt(static_cast<std::size_t>(-1), 2));  // no wrap-around
  // An empty chunk that starts exactly at the end is valid.
  EXPECT_TRUE(r.subAt(6, 0));
}

TEST(ByteReader, AbsoluteReadsAndMatching) {
  ByteReader r(kBytes);
  // Absolute reads leave the position alone; offset 5 has only one byte for a 16-bit value.
  EXPECT_EQ(r.u16beAt(4), 0x9ABC);
  EXPECT_EQ(r.u16beAt(5), std::nullopt);
  // A 32-bit read at 3 needs bytes 3–6, one past the end.
  EXPECT_EQ(r.u32leAt(3), std::nullopt);
  const std::uint8_t text[] = {'S', 'C', 'R', 'M'};
  ByteReader t(text);
  EXPECT_TRUE(t.matchesAt(0, "SCRM"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(t.matchesAt(0, "scrm"));
  // "RMX" needs three bytes from offset 2, where only two remain.
  EXPECT_FALSE(t.matchesAt(2, "RMX"));
}

TEST(ByteReader, RecordFieldsAreCheckedAtCompileTime) {
  ByteReader r(kBytes);
  // record<4> takes four bytes at once; the offsets in be16At, le32At and byteAt are template
  // arguments, so they are checked against the record size when compiling.
  auto record = r.record<4>();
  ASSERT_TRUE(record);
  // Bytes 2–3 of the record, 0x56 then 0x78, read big-endian.
  EXPECT_EQ(be16At<2>(*record), 0x5678);
  EXPECT_EQ(le32At<0>(*record), 0x78563412u);
  EXPECT_EQ(byteAt<3>(*record), 0x78);
  // Only two bytes remain after the first record, so a second four-byte record fails.
  EXPECT_FALSE(r.record<4>());
}

}  // namespace
}  // namespace formats
