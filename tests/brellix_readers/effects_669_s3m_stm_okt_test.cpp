// Translation of the 669, S3M, STM and OKT effect commands into the player's common numbering.
#include <gtest/gtest.h>

#include <cstdint>

#include "brellix/readers/read_669.h"
#include "brellix/readers/read_okt.h"
#include "brellix/readers/s3m_body.h"
#include "brellix/readers/read_stm.h"

namespace brellix {
namespace {

// raisesPeriod is checked separately from the effect, because a byte such as 0x31 yields no effect
// yet still sets it.
struct Case669 {
  std::uint8_t effectByte;
  EffectCode expected;
  bool raisesPeriod;
};

TEST(Translate669, CommandsAndValues) {
  // The high nibble selects the command and the low nibble is its value; for example 0x43 becomes
  // effect 5 with parameter 0x31, the value moved to the high nibble with 1 below it, and any high
  // nibble of 6 or more gives no effect.
  const Case669 cases[] = {
      {0x05, {2, 5}, false},   {0x1F, {3, 15}, false}, {0x23, {4, 3}, false},
      {0x20, {0, 0}, false},   // value 0 is no effect, also for tone portamento
      {0x31, {0, 0}, true},    {0x30, {0, 0}, false},  {0x43, {5, 0x31}, false},
      {0x4F, {5, 0xF1}, false}, {0x58, {16, 8}, false}, {0x67, {0, 0}, false},
      {0xFF, {0, 0}, false},   {0xF3, {0, 0}, false},
  };
  for (const auto& c : cases) {
    const auto result = translate669Effect(c.effectByte);
    EXPECT_EQ(result.effect, c.expected) << std::hex << int{c.effectByte};
    EXPECT_EQ(result.raisesPeriod, c.raisesPeriod) << std::hex << int{c.effectByte};
  }
}

// One S3M command can translate differently depending on the file layout, so each case carries
// both expected results.
struct CaseS3m {
  std::uint8_t command;
  std::uint8_t info;
  EffectCode usual;
  EffectCode early;
};

TEST(TranslateS3m, TableIncludingTheEarlyLayoutSpeed) {
  // Only speed differs between the layouts: info 0x06 is speed 6 in the usual layout but 0 in the
  // early one, where 0x60 gives 6. Order jumps add one (0x07 becomes 8), and slide info with an F
  // nibble becomes a fine slide (28 or 27).
  const CaseS3m cases[] = {
      {1, 0x06, {16, 6}, {16, 0}},      {1, 0x60, {16, 0x60}, {16, 6}},
      {2, 0x00, {12, 1}, {12, 1}},      {2, 0x07, {12, 8}, {12, 8}},
      {2, 0xFF, {12, 0xFF}, {12, 0xFF}},  // never wraps to order 0
      {3, 0x20, {14, 0x20}, {14, 0x20}},
      {4, 0xF3, {28, 3}, {28, 3}},      {4, 0x3F, {27, 3}, {27, 3}},
      {4, 0x0F, {11, 0x0F}, {11, 0x0F}}, {4, 0xF0, {11, 0xF0}, {11, 0xF0}},
      {4, 0xFF, {28, 15}, {28, 15}},    {4, 0x00, {11, 0}, {11, 0}},
      {5, 0xF2, {19, 2}, {19, 2}},      {5, 0xF0, {3, 0xF0}, {3, 0xF0}},  {5, 0x12, {3, 0x12}, {3, 0x12}},
      {6, 0xF4, {18, 4}, {18, 4}},      {6, 0x40, {2, 0x40}, {2, 0x40}},
      {7, 0x20, {4, 0x20}, {4, 0x20}},  {8, 0x48, {5, 0x48}, {5, 0x48}},
      {10, 0x37, {1, 0x37}, {1, 0x37}}, {9, 0x11, {45, 0x11}, {45, 0x11}},
      {19, 0x80, {55, 0x80}, {55, 0x80}}, {0, 0x00, {36, 0}, {36, 0}},
      {230, 0x01, {255, 1}, {255, 1}},  // a stray command never lands on a real effect
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translateS3mEffect(c.command, c.info, S3mLayout::usual), c.usual) << int{c.command} << " " << int{c.info};
    EXPECT_EQ(translateS3mEffect(c.command, c.info, S3mLayout::early), c.early) << int{c.command} << " " << int{c.info};
  }
}

// The STM and OKT tables share this shape because both translate a command and one parameter byte.
struct CaseTable {
  std::uint8_t command;
  std::uint8_t parameter;
  EffectCode expected;
};

TEST(TranslateStm, Table) {
  // Speed takes the parameter's high nibble (0x30 gives 3), and the jump adds one (4 gives 5).
  const CaseTable cases[] = {
      {0, 0x12, {0, 0x12}},  {1, 0x30, {16, 3}},   {2, 0x04, {12, 5}},   {3, 0x00, {14, 0}},
      {4, 0x0F, {11, 0x0F}}, {5, 0x07, {3, 7}},    {6, 0x07, {2, 7}},    {7, 0x10, {4, 0x10}},
      {8, 0x48, {5, 0x48}},  {10, 0x47, {1, 0x47}}, {9, 0x01, {45, 1}},  {15, 0x02, {51, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(translateStmEffect(c.command, c.parameter), c.expected) << int{c.command};
}

TEST(TranslateOkt, TableAndVolumeCommand) {
  // OKT command 31 is split by parameter range. 0x00 to 0x40 set the volume, 0x41 to 0x4F slide by
  // the low nibble, and 0x50 to 0x5A are fine slides. 0x60 to 0x6F slide the other way with the
  // nibble moved up (0x65 gives 0x50), 0x73 is fine slide 27 with 3, and 0x80 and above give no
  // effect while keeping the byte.
  const CaseTable cases[] = {
      {1, 0x05, {3, 5}},      {2, 0x05, {2, 5}},      {10, 0x37, {33, 0x37}}, {11, 0x37, {34, 0x37}},
      {15, 0x01, {17, 1}},    {25, 0x03, {12, 4}},    {27, 0x02, {26, 2}},    {28, 0x04, {16, 4}},
      {31, 0x00, {13, 0}},    {31, 0x40, {13, 0x40}}, {31, 0x41, {11, 1}},    {31, 0x4F, {11, 15}},
      {31, 0x50, {28, 0}},    {31, 0x5A, {28, 10}},   {31, 0x60, {11, 0}},    {31, 0x65, {11, 0x50}},
      {31, 0x6F, {11, 0xF0}}, {31, 0x73, {27, 3}},    {31, 0x80, {0, 0x80}},  {31, 0xFF, {0, 0xFF}},
      {13, 0x11, {0, 0x11}},  {17, 0x11, {0, 0x11}},  {21, 0x11, {0, 0x11}},  {30, 0x11, {0, 0x11}},
      {0, 0x00, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translateOktEffect(c.command, c.parameter), c.expected) << int{c.command} << " " << int{c.parameter};
  }
}

TEST(EffectCode, OnlyJumpAndBreakEndAPattern) {
  // All 256 codes are checked, so any other effect that ended a pattern would fail here.
  for (int effect = 0; effect < 256; ++effect) EXPECT_EQ(endsPattern(static_cast<std::uint8_t>(effect)), effect == 12 || effect == 14);
}

}  // namespace
}  // namespace brellix
