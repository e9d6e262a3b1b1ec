// The MOD reader on fixtures built by the MOD writer: cells into events (instrument changes,
// restored volumes, notes from periods, the effect table), the variants' channel layouts
// (FLT8 pairs, 15 instruments, xCHN), and instrument records.
#include <gtest/gtest.h>

#include "formats/writers/mod_writer.h"
#include "kit_loader.h"
#include "sorvante/readers/load_codes.h"

namespace sorvante::testing {
namespace {

using formats::writers::ModNote;
using formats::writers::ModWriter;
using soundkit::TrackEvent;
namespace code = soundkit::code;

ModWriter oneSampleSong() {
  ModWriter w;
  w.samples[0] = {"piano", 8, 0, 40, 0, 0, {}};
  w.samples[2] = {"bass", 8, 0, 20, 0, 0, {}};
  return w;
}

class ModReader : public KitLoaderTest {
 protected:
  const soundkit::Track* track(int position, int channel) { return outcome.module->positions[position].tracks[channel].track; }
};

TEST_F(ModReader, CellsBecomeEventsInTheKitsOrder) {
  ModWriter w = oneSampleSong();
  w.note(0, 0, 1, ModNote{428, 3, 0, 0});       // instrument 3 with a note: its volume
  w.note(0, 1, 1, ModNote{0, 3, 0, 0});         // same instrument, no note: volume restored
  w.note(0, 2, 1, ModNote{1800, 0, 0, 0});      // above the table: note 36, volume kept
  w.note(0, 3, 1, ModNote{50, 0, 0xC, 70});     // below the table: no note; volume capped
  w.note(0, 4, 1, ModNote{856, 1, 0x3, 0x20});  // tone portamento before its note
  w.note(0, 5, 1, ModNote{428, 0, 0xE, 0xD3});  // note delay before its note
  w.note(0, 6, 1, ModNote{0, 0, 0xE, 0xD3});    // note delay without a note: nothing
  w.note(0, 7, 1, ModNote{428, 1, 0xC, 10});    // instrument named with 0xC: 0xC's volume
  ASSERT_EQ(load(w.bytes()).result, 0);
  EXPECT_EQ(eventsOf(track(0, 0)), (std::vector<TrackEvent>{{0, code::kSetInstrument, 2},
                                                             {0, 60, 20},
                                                             {1, code::kSetVolume, 20},
                                                             {2, 36, 0xFF},
                                                             {3, code::kSetVolume, 64},
                                                             {4, code::kSetInstrument, 0},
                                                             {4, code::kTonePortamento, 0x20},
                                                             {4, 48, 40},
                                                             {5, code::kNoteDelay, 3},
                                                             {5, 60, 0xFF},
                                                             {7, 60, 10}}));
  EXPECT_EQ(outcome.module->instruments[2].type, 1);
  EXPECT_EQ(outcome.module->instruments[0].type, 1);
  EXPECT_EQ(outcome.module->instruments[1].type, 0);
}

struct EffectCase {
  std::uint8_t effect, parameter;
  std::vector<TrackEvent> events;
};

class ModEffects : public ModReader, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(ModEffects, EffectTable) {
  ModWriter w = oneSampleSong();
  w.note(0, 9, 2, ModNote{0, 0, GetParam().effect, GetParam().parameter});
  ASSERT_EQ(load(w.bytes()).result, 0);
  EXPECT_EQ(eventsOf(track(0, 1)), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModEffects,
    ::testing::Values(EffectCase{0x0, 0x00, {}}, EffectCase{0x0, 0x37, {{9, code::kArpeggio, 0x37}}},
                      EffectCase{0x1, 0xC8, {{9, code::kPortamento, 0x81}}}, EffectCase{0x2, 0x05, {{9, code::kPortamento, 0x05}}},
                      EffectCase{0x4, 0x46, {{9, code::kVibrato, 0x46}}}, EffectCase{0x5, 0x30, {{9, code::kTonePortamentoSlide, 3}}},
                      EffectCase{0x6, 0x04, {{9, code::kVibratoSlide, 0xFC}}}, EffectCase{0x7, 0x12, {{9, code::kTremolo, 0x12}}},
                      EffectCase{0x8, 0x80, {}}, EffectCase{0x9, 0x10, {{9, code::kSampleOffset, 0x10}}},
                      EffectCase{0xA, 0x21, {{9, code::kVolumeSlide, 2}}}, EffectCase{0xB, 0x05, {{9, code::kPositionJump, 5}}},
                      EffectCase{0xD, 0x10, {{9, code::kPatternBreak, 0}}}, EffectCase{0xE, 0x13, {{9, code::kFinePortamento, 0xFD}}},
                      EffectCase{0xE, 0x24, {{9, code::kFinePortamento, 4}}}, EffectCase{0xE, 0x92, {{9, code::kRetrigger, 2}}},
                      EffectCase{0xE, 0xA3, {{9, code::kFineVolumeSlide, 3}}}, EffectCase{0xE, 0xB3, {{9, code::kFineVolumeSlide, 0xFD}}},
                      EffectCase{0xE, 0xC1, {{9, code::kNoteCut, 1}}}, EffectCase{0xE, 0x61, {}},
                      EffectCase{0xF, 0x00, {{9, code::kSetTempo, 0}}}, EffectCase{0xF, 0x1F, {{9, code::kSetSpeed, 31}}},
                      EffectCase{0xF, 0x20, {{9, code::kSetTempo, 32}}}));

TEST_F(ModReader, InstrumentRecords) {
  ModWriter w;
  w.samples[0] = {"a name of twenty-two c", 600, 8, 70, 10, 20, {}};  // finetune -8, loop 20..60
  w.samples[1] = {"short", 10, 0, 64, 5, 1, {}};                      // loop of one word: none
  w.samples[2] = {"past", 10, 1, 64, 8, 10, {}};                      // loop cut at the length
  ASSERT_EQ(load(w.bytes()).result, 0);
  const soundkit::InstrumentRecord* r = outcome.module->instruments;
  EXPECT_STREQ(r[0].name, "a name of twenty-two ");
  EXPECT_STREQ(r[0].fileName, "a name of tw");
  EXPECT_EQ(r[0].rateHz, 7897);
  EXPECT_EQ(r[0].volume, 64);
  EXPECT_EQ(r[0].loopStart, 20u);
  EXPECT_EQ(r[0].loopEnd, 20u + 6 * 40u);  // a 40-byte loop is repeated six times, and the
  EXPECT_EQ(r[0].length, 260u);            // sample ends with the repeated loop
  EXPECT_EQ(r[1].rateHz, 8368);
  EXPECT_EQ(r[1].loopStart, 0u);
  EXPECT_EQ(r[1].loopEnd, 0u);
  EXPECT_EQ(r[2].rateHz, 8427);
  EXPECT_EQ(r[2].loopStart, 16u);  // loop 16..36 cut to the length: 4 bytes, repeated 64 times
  EXPECT_EQ(r[2].loopEnd, 16u + 256u);
  EXPECT_EQ(outcome.module->instrumentCount, 31);
}

TEST_F(ModReader, Flt8OrderEntryPlaysTwoStoredPatterns) {
  ModWriter w = oneSampleSong();
  w.signature = "FLT8";
  w.channels = 8;
  w.songLength = 2;
  w.orders[0] = 2;
  w.orders[1] = 0;
  w.note(1, 0, 1, ModNote{428, 1, 0, 0});  // the writer's 8-channel pattern 1: stored 2 and 3
  w.note(1, 0, 8, ModNote{214, 1, 0, 0});
  ASSERT_EQ(load(w.bytes()).result, 0);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.formatCode, format::kModFlt8);
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_EQ(m.trackCount, 16);  // four stored 4-channel patterns
  EXPECT_EQ(eventsOf(track(0, 0)), (std::vector<TrackEvent>{{0, code::kSetInstrument, 0}, {0, 60, 40}}));
  EXPECT_EQ(eventsOf(track(0, 7)), (std::vector<TrackEvent>{{0, code::kSetInstrument, 0}, {0, 72, 40}}));
  EXPECT_EQ(m.positions[0].tracks[0].number, 9);
  EXPECT_EQ(m.positions[0].tracks[4].number, 13);
  EXPECT_EQ(track(1, 0), nullptr);
  EXPECT_EQ(m.positions[1].tracks[7].number, 8);
}

TEST_F(ModReader, ChannelVariantsAndTheFifteenInstrumentForm) {
  ModWriter six = oneSampleSong();
  six.signature = "6CHN";
  six.channels = 6;
  six.note(0, 0, 6, ModNote{428, 1, 0, 0});
  ASSERT_EQ(load(six.bytes()).result, 0);
  EXPECT_EQ(outcome.module->formatCode, 26);
  EXPECT_EQ(outcome.module->channelCount, 6);
  EXPECT_EQ(outcome.module->panning[5], soundkit::kPanRight);
  EXPECT_NE(track(0, 5), nullptr);

  ModWriter old = oneSampleSong();
  old.signature = "";
  old.note(0, 0, 1, ModNote{428, 1, 0, 0});
  ASSERT_EQ(load(old.bytes()).result, 0);
  EXPECT_EQ(outcome.module->formatCode, format::kMod15);
  EXPECT_EQ(outcome.module->instrumentCount, 15);
  EXPECT_EQ(outcome.module->instruments[2].length, 16u);
  EXPECT_NE(track(0, 0), nullptr);
}

TEST_F(ModReader, OrdersPastTheSongLengthStillCountPatterns) {
  ModWriter w = oneSampleSong();
  w.orders[5] = 3;  // not played, but read (and converted)
  w.note(3, 0, 1, ModNote{428, 1, 0, 0});
  ASSERT_EQ(load(w.bytes()).result, 0);
  EXPECT_EQ(outcome.module->positionCount, 1);
  EXPECT_EQ(outcome.module->trackCount, 16);
  EXPECT_NE(outcome.module->trackTable[13], nullptr);
  // With -s the unplayed patterns are skipped: their tracks stay none, the samples still load.
  ASSERT_EQ(load(w.bytes(), "SONG.MOD", true).result, 0);
  EXPECT_EQ(outcome.module->trackTable[13], nullptr);
  EXPECT_EQ(outcome.module->instruments[0].length, 0u);  // never played: skipped
  EXPECT_EQ(outcome.module->instruments[2].length, 0u);
}

}  // namespace
}  // namespace sorvante::testing
