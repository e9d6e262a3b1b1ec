// translateModEffect: numbering, parameters and pattern shortening.
#include <gtest/gtest.h>

#include "brellix/model/pattern.h"
#include "brellix/readers/mod_effect.h"
#include "memory/program_heap_pool.h"

namespace brellix {
namespace {

struct EffectCase {
  std::uint8_t nibble;
  std::uint8_t parameter;
  EffectCode expected;
};

class TranslateModEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(TranslateModEffect, MapsToTheCommonNumbering) {
  // The 1024-byte pool holds a 4-channel pattern of 64 rows, and row 40 is well inside it.
  memory::ProgramHeapPool pool(1024);
  Pattern pattern(pool, 4);
  pattern.setRowCount(64);
  EXPECT_EQ(translateModEffect(GetParam().nibble, GetParam().parameter, 40, pattern), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, TranslateModEffect,
                         ::testing::Values(EffectCase{0x0, 0x00, {0, 0}}, EffectCase{0x0, 0x37, {1, 0x37}},
                                           EffectCase{0x1, 0x00, {2, 0}}, EffectCase{0x3, 0x10, {4, 0x10}},
                                           EffectCase{0xA, 0x0F, {11, 0x0F}}, EffectCase{0xB, 0x05, {12, 6}},
                                           EffectCase{0xB, 0xFE, {12, 0xFF}}, EffectCase{0xC, 0x50, {13, 64}},
                                           EffectCase{0xC, 0x40, {13, 64}}, EffectCase{0xC, 0x20, {13, 0x20}},
                                           EffectCase{0xD, 0x45, {14, 6}}, EffectCase{0xD, 0x00, {14, 1}},
                                           EffectCase{0xE, 0x63, {23, 3}}, EffectCase{0xE, 0x00, {17, 0}},
                                           EffectCase{0xE, 0xFF, {32, 0xF}}, EffectCase{0xF, 0x06, {16, 6}},
                                           EffectCase{0xF, 0x00, {16, 0}}));

TEST(TranslateModEffectRows, JumpAndBreakEndThePatternWithTheirRow) {
  memory::ProgramHeapPool pool(1024);
  Pattern pattern(pool, 4);
  pattern.setRowCount(64);
  // A jump or break on row r sets the row count to r + 1, here 9 + 1 = 10, and the count only ever
  // shrinks.
  translateModEffect(0xD, 0, 9, pattern);
  EXPECT_EQ(pattern.rowCount(), 10);
  translateModEffect(0xB, 0, 30, pattern);  // a later row cannot lengthen it
  EXPECT_EQ(pattern.rowCount(), 10);
  translateModEffect(0xB, 0, 2, pattern);
  EXPECT_EQ(pattern.rowCount(), 3);
  translateModEffect(0xC, 0, 0, pattern);  // other effects leave it
  translateModEffect(0xE, 0xD0, 0, pattern);
  EXPECT_EQ(pattern.rowCount(), 3);
  // A break on row 0 leaves a single row.
  translateModEffect(0xD, 0, 0, pattern);
  EXPECT_EQ(pattern.rowCount(), 1);
}

}  // namespace
}  // namespace brellix
