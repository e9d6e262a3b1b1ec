// The pieces the 669, S3M, STM, OKT and MTM readers share: periods past the table, loop
// limits and cutting a sample to what the file holds.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/reader_support.h"

namespace brellix {
namespace {

// Notes 0 to 83 index the table directly. Out-of-range notes clamp: 200 gives the same 7 as note
// 95, and -3 gives the same 1712 as note 0.
TEST(PeriodOfNote, TableThenOneOctaveAboveItsLastOctave) {
  EXPECT_EQ(periodOfNote(0), 1712);
  EXPECT_EQ(periodOfNote(24), 428);
  EXPECT_EQ(periodOfNote(83), 14);
  // Notes 84..95 lie an octave above 72..83.
  EXPECT_EQ(periodOfNote(84), 13);
  EXPECT_EQ(periodOfNote(95), 7);
  // Periods never rise as the note rises across 0..95, so the added octave continues the table's
  // order.
  for (int note = 1; note <= 95; ++note) EXPECT_LE(periodOfNote(note), periodOfNote(note - 1)) << note;
  EXPECT_EQ(periodOfNote(200), 7);
  EXPECT_EQ(periodOfNote(-3), 1712);
}

struct LoopCase {
  std::uint32_t length, loopStart, loopLength;
  std::uint32_t expectedStart, expectedLength;
};

TEST(LimitLoop, DropsLoopsPastTheEndAndCutsLongOnes) {
  // Each case is {length, loopStart, loopLength, expected start, expected length}. A loop that
  // runs past the end is cut to end there: 4000 + 2000 on 5000 gives 1000. A start at or past the
  // length drops the loop. 0xFFFFFFFF from 0 is cut to all 100 bytes.
  const LoopCase cases[] = {
      {5000, 1000, 2000, 1000, 2000},
      {5000, 4000, 2000, 4000, 1000},
      {5000, 5000, 10, 0, 0},
      {5000, 0xFFFFFFF0u, 0x20, 0, 0},  // a start past the end never wraps into range
      {100, 0, 0xFFFFFFFFu, 0, 100},
  };
  for (const auto& c : cases) {
    SampleHeader header;
    header.length = c.length;
    header.loopStart = c.loopStart;
    header.loopLength = c.loopLength;
    limitLoop(header);
    EXPECT_EQ(header.loopStart, c.expectedStart) << c.loopStart;
    EXPECT_EQ(header.loopLength, c.expectedLength) << c.loopStart;
  }
}

TEST(SetLoopFromEnd, AnEndNotAfterTheStartIsNoLoop) {
  SampleHeader header;
  setLoopFromEnd(header, 1000, 3000);
  EXPECT_EQ(header.loopStart, 1000u);
  EXPECT_EQ(header.loopLength, 2000u);
  // An end not after the start clears both loop fields.
  setLoopFromEnd(header, 3000, 1000);
  EXPECT_EQ(header.loopStart, 0u);
  EXPECT_EQ(header.loopLength, 0u);
}

TEST(CutToFile, KeepsTheLengthTheFileHoldsAndTheLoopInside) {
  std::vector<std::uint8_t> bytes(1000);
  MemoryStream stream(bytes);
  // Seeking to 600 of 1000 bytes leaves 400 for the sample, so length 800 is cut to 400 and the
  // loop to 300..400.
  stream.seek(600);
  SampleHeader header;
  header.length = 800;
  header.loopStart = 300;
  header.loopLength = 400;
  EXPECT_TRUE(cutToFile(header, stream));
  EXPECT_EQ(header.length, 400u);
  EXPECT_EQ(header.loopStart, 300u);
  EXPECT_EQ(header.loopLength, 100u);
  header.length = 400;
  // A length that already fits changes nothing, and the call returns false.
  EXPECT_FALSE(cutToFile(header, stream));
  stream.seek(5000);
  // Past the end nothing remains, so the length becomes 0 and the call reports a cut.
  EXPECT_TRUE(cutToFile(header, stream));
  EXPECT_EQ(header.length, 0u);
}

TEST(ReadBytes, NeverReadsPastTheFileAndFailsTheStream) {
  std::vector<std::uint8_t> bytes(10, 7);
  MemoryStream stream(bytes);
  // readUpTo returns only what remains, 10 bytes, and leaves the stream ok.
  EXPECT_EQ(readUpTo(stream, 100).size(), 10u);
  EXPECT_TRUE(stream.ok());
  stream.seek(4);
  EXPECT_EQ(readBytes(stream, 6)->size(), 6u);
  stream.seek(4);
  // A request larger than the rest returns nothing and fails the stream.
  EXPECT_FALSE(readBytes(stream, 0xFFFFFFF0u));  // no huge allocation either
  EXPECT_FALSE(stream.ok());
}

}  // namespace
}  // namespace brellix
