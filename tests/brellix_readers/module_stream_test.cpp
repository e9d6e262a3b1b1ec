// The module streams and fixed-width text the readers read through.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "brellix/readers/fixed_text.h"
#include "brellix/readers/module_stream.h"

namespace brellix {
namespace {

// The first zero byte ends the text and every later position up to the width becomes a space, so
// {'a','b',0,'c','d'} at width 5 gives "ab" and three spaces, dropping 'c' and 'd'.
TEST(FixedText, CutsAtZeroAndPadsToTheWidth) {
  const std::uint8_t name[] = {'a', 'b', 0, 'c', 'd'};
  EXPECT_EQ(fixedText(name, 5), "ab   ");
  EXPECT_EQ(fixedText(name, 1), "a");
  const std::uint8_t full[] = {'x', 'y', 'z'};
  EXPECT_EQ(fixedText(full, 3), "xyz");
  EXPECT_EQ(fixedText(full, 6), "xyz   ");  // a short field counts as zero-filled
  // An empty field yields only spaces, one per unit of width.
  EXPECT_EQ(fixedText({}, 2), "  ");
}

TEST(MemoryStream, StatusIsStickyAndShortReadsAreZeroFilled) {
  MemoryStream s(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  EXPECT_EQ(s.getSize(), 5u);
  std::uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(s.read(out, 2), 2u);
  EXPECT_EQ(s.getPos(), 2u);
  s.seek(3);
  // Reading 4 from position 3 of a 5-byte stream delivers bytes 4 and 5, zeroes the rest of the
  // buffer and returns 2.
  EXPECT_EQ(s.read(out, 4), 2u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(s.status(), StreamStatus::readError);
  s.seek(0);
  EXPECT_EQ(s.read(out, 1), 0u);  // nothing after a failure
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(s.status(), StreamStatus::readError);
}

// Seeking beyond the size does not fail by itself; only the next read does, and it reports
// errorInfo 0.
TEST(MemoryStream, SeekPastTheEndFailsTheNextRead) {
  MemoryStream s(std::vector<std::uint8_t>(10, 1));
  s.seek(100);
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.remaining(), 0u);
  std::uint8_t b = 7;
  EXPECT_EQ(s.read(&b, 1), 0u);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.errorInfo(), 0);
}

TEST(MemoryStream, SkipStopsAtTheEnd) {
  MemoryStream s(std::vector<std::uint8_t>(10, 1));
  // Skipping exactly to the end succeeds; one byte more fails and leaves the stream failed.
  EXPECT_TRUE(s.skip(10));
  EXPECT_FALSE(s.skip(1));
  EXPECT_FALSE(s.ok());
}

}  // namespace
}  // namespace brellix
