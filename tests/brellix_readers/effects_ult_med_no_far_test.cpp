// The ULT, MED, "NO" and FAR effect translations into the player's common effect numbering.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/far_effect.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/med_effect.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/no_effect.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/ult_effect.h"
#include "loaded_module.h"

namespace brellix {
namespace {

struct UltCase {
  std::uint8_t command;
  std::uint8_t parameter;
  EffectCode expected;
};

TEST(UltEffects, EachCommandWithItsParameter) {
  const std::vector<UltCase> cases = {
      {0x0, 0x00, {0, 0}},      // nothing
      {0x0, 0x37, {1, 0x37}},   // arpeggio
      {0x1, 0x04, {2, 4}},      // slide up
      {0x3, 0x10, {4, 0x10}},   // tone portamento
      {0xA, 0x0F, {11, 0x0F}},  // volume slide
      {0xB, 0x12, {0, 0}},      // balance: not played
      {0xC, 200, {13, 34}},     // volume: 200 - 166
      {0xC, 166, {13, 0}},
      {0xC, 10, {13, 100}},     // below 166 wraps, and effect 13 plays it as 64
      {0xD, 0x00, {14, 0}},     // pattern break
      {0xF, 0x06, {16, 6}},     // speed
      {0xF, 0x7D, {16, 125}},   // tempo
      {0xE, 0x95, {26, 5}},     // 0xE: 17 + the parameter's high nibble, its low nibble
      {0xE, 0xA3, {27, 3}},
  };
  for (const UltCase& c : cases)
    EXPECT_EQ(translateUltCommand(c.command, c.parameter), c.expected)
        << "command " << int(c.command) << " parameter " << int(c.parameter);
}

struct UltPairCase {
  std::uint8_t effects;
  std::uint8_t parameter;        // of the low nibble's command
  std::uint8_t secondParameter;  // of the high nibble's command
  bool hasNote;
  EffectCode effect;
  std::uint8_t volumeColumn;
  EffectCode rowWide;
  bool lost;
};

TEST(UltEffects, BothCommandsOfAnEventFindAPlace) {
  const std::vector<UltPairCase> cases = {
      {0x3D, 0x00, 0x02, true, {4, 2}, 0, {14, 0}, false},         // tone portamento, break elsewhere
      {0x4F, 0x06, 0x84, false, {5, 0x84}, 0, {16, 6}, false},     // vibrato, speed elsewhere
      {0xFF, 0x7D, 0x06, false, {16, 125}, 0, {16, 6}, false},     // tempo here, speed elsewhere
      {0xFF, 0x1F, 0x20, false, {16, 31}, 0, {}, false},           // two speeds: the later one counts
      {0xC3, 0x10, 200, true, {4, 0x10}, 35, {}, false},           // volume in the volume column
      {0x3C, 230, 0x05, false, {4, 5}, 65, {}, false},             // ... limited to 64
      {0x3A, 0x20, 0x00, false, {6, 0x20}, 0, {}, false},          // portamento goes on with the slide
      {0xA4, 0x00, 0x03, false, {7, 0x03}, 0, {}, false},          // vibrato goes on with the slide
      {0x3A, 0x20, 0x00, true, {11, 0x20}, 0, {}, true},           // a new target cannot go on: one lost
      {0x12, 0x03, 0x04, false, {3, 3}, 0, {}, true},              // two slides: the later one stays
      {0xF0, 0x00, 0x00, false, {}, 0, {}, false},                 // speed 0 does nothing
      {0xDB, 0x00, 0x00, false, {14, 0}, 0, {}, false},            // balance is not played
      {0x0F, 0x06, 0x99, false, {1, 0x99}, 0, {16, 6}, false},     // command 0 with a parameter: arpeggio
  };
  for (const UltPairCase& c : cases) {
    const UltCellEffects got = translateUltEffects(c.effects, c.parameter, c.secondParameter, c.hasNote);
    const std::string what = "effects " + std::to_string(c.effects) + " parameters " + std::to_string(c.parameter) + ", " +
                             std::to_string(c.secondParameter);
    EXPECT_EQ(got.effect, c.effect) << what;
    EXPECT_EQ(got.volumeColumn, c.volumeColumn) << what;
    EXPECT_EQ(got.rowWide, c.rowWide) << what;
    EXPECT_EQ(got.lost, c.lost) << what;
  }
}

struct MedCase {
  std::uint8_t command;
  std::uint8_t parameter;
  EffectCode expected;
  bool endsBlock = false;
};

TEST(MedEffects, TranslateEveryCommand) {
  const std::vector<MedCase> cases = {
      {0x0, 0x00, {0, 0}},      {0x0, 0x37, {35, 0x37}},  {0x1, 0x05, {2, 5}},   {0x2, 0x05, {3, 5}},
      {0x3, 0x08, {4, 8}},      {0x4, 0x48, {5, 0x48}},   {0x5, 0x48, {5, 0x48}}, {0x6, 0x21, {7, 0x21}},
      {0x7, 0x21, {8, 0x21}},   {0x8, 0x21, {9, 0x21}},   {0x9, 0x03, {16, 3}},  {0xA, 0x0F, {11, 0x0F}},
      {0xB, 0x10, {0, 0x10}},   {0xC, 0x50, {13, 64}},    {0xC, 0x20, {13, 0x20}}, {0xD, 0xF0, {11, 0xF0}},
      {0xE, 0x01, {0, 0x01}},   {0xF, 0x00, {0, 1}, true}, {0xF, 0x10, {0, 0}},  {0xF, 0xFE, {0, 0}},
      {0xF, 0xFF, {13, 0}},     {0x1F, 0x30, {0, 0}},     {0x18, 0x02, {9, 2}},  // MMD1: low nibble only
  };
  for (const MedCase& c : cases) {
    const MedEffect effect = translateMedEffect(c.command, c.parameter);
    EXPECT_EQ(effect.code, c.expected) << "command " << int(c.command) << " parameter " << int(c.parameter);
    EXPECT_EQ(effect.endsBlock, c.endsBlock) << "command " << int(c.command) << " parameter " << int(c.parameter);
  }
}

TEST(FarEffects, OnlyTheTempoCommandPlaysAsSpeed) {
  EXPECT_EQ(translateFarEffect(0xF3), (EffectCode{16, 3}));
  EXPECT_EQ(translateFarEffect(0xF0), (EffectCode{16, 0}));
  EXPECT_EQ(translateFarEffect(0x13), (EffectCode{0, 0}));
  EXPECT_EQ(translateFarEffect(0x00), (EffectCode{0, 0}));
}

struct NoCase {
  std::uint8_t b1, b2, b3;
  EffectCode expected;
};

TEST(NoEffects, HighNibbleThroughTheTableThenTheModTranslation) {
  testing::LoadedModule fixture;
  Pattern* pattern = fixture.module.patternAt(1);
  ASSERT_NE(pattern, nullptr);
  pattern->setRowCount(64);
  const std::vector<NoCase> cases = {
      {0x00, 0x0F, 0x08, {16, 8}},                      // speed
      {0x00, 0x0F, 0x00, {0, 0}},                       // table entry 0 with parameter 0: nothing
      {0x00, 0x05, 0x37, {1, 0x37}},                    // table entry 0 with a parameter: arpeggio
      {0x50, 0xFA, 0x00, {13, ((0xA * 16) + 5) >> 2}},  // set volume from b2 and b1: 41
      {0x00, 0x40, 0x00, {2, 0}},                       // table entry 4 -> MOD 1, slide up
      {0x00, 0x90, 0x0F, {12, 0x10}},                   // entry 11 -> MOD B, position jump to order 16
  };
  for (const NoCase& c : cases)
    EXPECT_EQ(translateNoEffect(c.b1, c.b2, c.b3, 40, *pattern), c.expected)
        << "b1 " << int(c.b1) << " b2 " << int(c.b2) << " b3 " << int(c.b3);
  EXPECT_EQ(pattern->rowCount(), 41) << "the jump on row index 40 ends the pattern";
  EXPECT_EQ(translateNoEffect(0x00, 0x2A, 0x00, 9, *pattern).effect, 14);
  EXPECT_EQ(pattern->rowCount(), 10) << "a pattern break ends the pattern with its row";
}

}  // namespace
}  // namespace brellix
