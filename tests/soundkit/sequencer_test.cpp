// What every event code does to its channel, tick by tick, and the row and position flow.
#include <gtest/gtest.h>

#include "record_builder.h"
#include "soundkit/pitch.h"
#include "soundkit/kit_player.h"
#include "soundkit/sequencer.h"

namespace soundkit::testing {
namespace {

using namespace soundkit::code;

constexpr std::int32_t kNote60 = 6848;
constexpr std::int32_t kNote72 = 3424;

class SequencerTest : public ::testing::Test {
 protected:
  SequencerTest() : song(4, 6, 125) { sample = song.instrument(ramp(1000), 8363, 40, 0, 1000); }

  static std::vector<std::uint8_t> ramp(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
    return v;
  }
  // One position whose first channel plays `events`.
  void play(const std::vector<TrackEvent>& events, bool loop = false) {
    song.position({song.track(events)});
    start(loop);
  }
  void start(bool loop = false) { seq.start(song.build(), loop); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) seq.tick();
  }
  const ChannelState& ch(int i = 0) const { return seq.channel(i); }
  std::uint32_t sampleIndex(int i = 0) const { return static_cast<std::uint32_t>(ch(i).voice.position >> 16); }

  RecordBuilder song;
  Sequencer seq;
  int sample = 0;
};

TEST_F(SequencerTest, NoteAndInstrumentSetPitchVolumeAndStrike) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, kKeepVolume), ev(1, 72, 32), ev(2, kKeepNote, kKeepVolume)});
  ticks(1);
  EXPECT_EQ(ch().period, kNote60);
  EXPECT_EQ(ch().volume, 40);  // the instrument's
  EXPECT_TRUE(ch().voice.active);
  EXPECT_EQ(ch().voice.rateHz, 8363);
  ticks(6);
  EXPECT_EQ(ch().period, kNote72);
  EXPECT_EQ(ch().volume, 32);
  seq.channel(0).voice.position = 500u << 16;
  ticks(6);
  EXPECT_EQ(ch().period, kNote72);  // 0x7F keeps the note and strikes again
  EXPECT_EQ(ch().volume, 32);
  EXPECT_EQ(sampleIndex(), 0u);
}

TEST_F(SequencerTest, NoteWithoutInstrumentOrSampleIsSilent) {
  play({ev(0, 60, 64)});
  ticks(1);
  EXPECT_FALSE(ch().voice.active);
  EXPECT_EQ(ch().period, kNote60);
}

TEST_F(SequencerTest, SetSpeedChangesTicksPerRowAndZeroIsIgnored) {
  play({ev(0, kSetSpeed, 3), ev(1, kSetSpeed, 0)});
  ticks(3);
  EXPECT_EQ(seq.row(), 1);
  ticks(3);
  EXPECT_EQ(seq.row(), 2);
  EXPECT_EQ(seq.speed(), 3);
}

TEST_F(SequencerTest, VolumeSlidesPerTickWithinZeroToSixtyFour) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 60), ev(0, kVolumeSlide, 3), ev(1, kVolumeSlide, 0xF0)});  // +3, then -16
  ticks(1);
  EXPECT_EQ(ch().volume, 60);  // nothing on the row's first tick
  ticks(1);
  EXPECT_EQ(ch().volume, 63);
  ticks(4);
  EXPECT_EQ(ch().volume, 64);
  ticks(6);
  EXPECT_EQ(ch().volume, 0);
}

TEST_F(SequencerTest, SetVolumeAndFineVolumeSlideActOnce) {
  play({ev(0, kSetVolume, 20), ev(1, kFineVolumeSlide, 5), ev(2, kFineVolumeSlide, 0xFB), ev(3, kSetVolume, 99)});
  ticks(1);
  EXPECT_EQ(ch().volume, 20);
  ticks(6);
  EXPECT_EQ(ch().volume, 25);
  ticks(5);
  EXPECT_EQ(ch().volume, 25);
  ticks(1);
  EXPECT_EQ(ch().volume, 20);
  ticks(6);
  EXPECT_EQ(ch().volume, 64);
}

TEST_F(SequencerTest, PortamentosMoveThePeriodInAmigaUnitsAndNeverBelow25) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 64), ev(0, kPortamento, 2), ev(1, kPortamento, 0xFE), ev(2, kFinePortamento, 3),
        ev(3, kExtraFinePortamento, 5), ev(4, 127 - 1, 64), ev(4, kPortamento, 0x80)});
  ticks(1);
  EXPECT_EQ(ch().period, kNote60);
  ticks(5);
  EXPECT_EQ(ch().period, kNote60 + 5 * 32);  // positive lowers the pitch
  ticks(6);
  EXPECT_EQ(ch().period, kNote60);
  ticks(1);
  EXPECT_EQ(ch().period, kNote60 + 48);  // fine: once, on the row
  ticks(5);
  EXPECT_EQ(ch().period, kNote60 + 48);
  ticks(6);
  EXPECT_EQ(ch().period, kNote60 + 48 + 25);  // extra fine: sixteenths, per tick
  ticks(6);
  EXPECT_EQ(ch().period, kLowestPeriod);
}

TEST_F(SequencerTest, TonePortamentoSlidesToTheNextNoteWithoutStrikingIt) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 64), ev(1, kTonePortamento, 100), ev(1, 72, 50), ev(2, kTonePortamento, 0),
        ev(3, kTonePortamento, 4), ev(3, kSetVolume, 10)});
  ticks(6);
  seq.channel(0).voice.position = 300u << 16;
  ticks(1);
  EXPECT_EQ(ch().volume, 50);  // the note's volume applies
  EXPECT_EQ(ch().period, kNote60);
  EXPECT_EQ(sampleIndex(), 300u);  // not struck
  ticks(1);
  EXPECT_EQ(ch().period, kNote60 - 1600);
  ticks(4);
  EXPECT_EQ(ch().period, kNote72);  // stops at the target
  // Speed 0 keeps the last speed and the target; a command after 0x86 is no note: nothing struck.
  seq.channel(0).period = kNote72 + 3200;
  ticks(2);
  EXPECT_EQ(ch().period, kNote72 + 1600);
  ticks(4);
  ticks(2);
  EXPECT_EQ(ch().period, kNote72);
  EXPECT_EQ(ch().volume, 10);
}

TEST_F(SequencerTest, ArpeggioCyclesBaseHighNibbleLowNibble) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 64), ev(0, kArpeggio, 0x47)});
  ticks(1);
  EXPECT_EQ(ch().playPeriod, kNote60);
  const std::int32_t expected[] = {periodOfNote(64), periodOfNote(67), kNote60, periodOfNote(64), periodOfNote(67)};
  for (std::int32_t period : expected) {
    ticks(1);
    EXPECT_NEAR(ch().playPeriod, period, 1);
    EXPECT_EQ(ch().period, kNote60);
  }
}

TEST_F(SequencerTest, VibratoAndTremoloSwingAroundTheBaseAndKeepZeroNibbles) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 32), ev(0, kVibrato, 0x84), ev(0, kTremolo, 0x48), ev(1, kVibrato, 0x00),
        ev(2, kVibratoSlide, 2), ev(3, 60, 32)});
  ticks(1);
  std::vector<std::int32_t> periods;
  std::vector<int> volumes;
  for (int t = 1; t < 6; ++t) {
    ticks(1);
    periods.push_back(ch().playPeriod);
    volumes.push_back(ch().playVolume);
    EXPECT_EQ(ch().period, kNote60);
    EXPECT_EQ(ch().volume, 32);
  }
  // Step 0 of the wave first, then speed 8 of 64 steps: an eighth of a cycle per tick.
  EXPECT_EQ(periods[0], kNote60);
  EXPECT_EQ(periods[1], kNote60 + waveAt(8) * 4 * 16 / 128);
  EXPECT_EQ(periods[2], kNote60 + waveAt(16) * 4 * 16 / 128);
  EXPECT_EQ(volumes[1], 32 + waveAt(4) * 8 / 64);
  ticks(1);
  EXPECT_EQ(ch().playPeriod, kNote60);  // the row's first tick is the base
  ticks(1);
  EXPECT_EQ(ch().playPeriod, kNote60 + waveAt(40) * 4 * 16 / 128);  // zero nibbles keep speed and depth
  ticks(5);
  ticks(1);
  EXPECT_EQ(ch().volume, 34);  // 0x8B: vibrato goes on, plus the volume slide
  EXPECT_NE(ch().playPeriod, kNote60);
}

TEST_F(SequencerTest, TonePortamentoSlideGoesOnWithAVolumeSlide) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 40), ev(1, kTonePortamento, 8), ev(1, 72, kKeepVolume),
        ev(2, kTonePortamentoSlide, 0xFE)});
  ticks(12);
  EXPECT_EQ(ch().period, kNote60 - 5 * 128);
  ticks(6);
  EXPECT_EQ(ch().period, kNote60 - 10 * 128);
  EXPECT_EQ(ch().volume, 30);
}

TEST_F(SequencerTest, RetriggerNoteCutAndNoteDelay) {
  play({ev(0, kSetInstrument, 0), ev(0, 60, 64), ev(0, kRetrigger, 2), ev(1, kNoteCut, 3), ev(2, kSetVolume, 64),
        ev(2, kNoteDelay, 4), ev(2, 72, 20), ev(3, kNoteDelay, 2), ev(3, kSetVolume, 5)});
  ticks(1);
  seq.channel(0).voice.position = 100u << 16;
  ticks(1);
  EXPECT_EQ(sampleIndex(), 100u);
  ticks(1);
  EXPECT_EQ(sampleIndex(), 0u);  // tick 2
  ticks(4);
  EXPECT_EQ(ch().volume, 64);
  ticks(2);
  EXPECT_EQ(ch().volume, 64);  // tick 2 of row 1
  ticks(1);
  EXPECT_EQ(ch().volume, 0);   // cut at tick 3
  ticks(3);
  ticks(3);
  EXPECT_EQ(ch().period, kNote60);  // delayed: not yet
  EXPECT_EQ(ch().volume, 64);
  ticks(1);
  EXPECT_EQ(ch().period, kNote72);  // struck at tick 4
  EXPECT_EQ(ch().volume, 20);
  ticks(1);
  ticks(6);
  EXPECT_EQ(ch().volume, 5);  // a delay whose next event is no note strikes nothing
  EXPECT_EQ(ch().period, kNote72);
}

TEST_F(SequencerTest, SampleOffsetRepeatsAndFallsBackToTheLoopStart) {
  song.instrument(std::vector<std::uint8_t>(3000, 0x90), 8363, 64, 1000, 2000);
  play({ev(0, kSetInstrument, 1), ev(0, kSampleOffset, 2), ev(0, 60, 64), ev(1, 60, 64), ev(1, kSampleOffset, 0),
        ev(2, kSampleOffset, 0x20), ev(2, 60, 64)});
  ticks(1);
  EXPECT_EQ(sampleIndex(), 512u);
  ticks(6);
  EXPECT_EQ(sampleIndex(), 512u);  // 0 repeats, also after the note in the row
  ticks(6);
  EXPECT_EQ(sampleIndex(), 1000u);  // 8192 is past the length: the loop start
}

TEST_F(SequencerTest, SpeedTempoSyncMark) {
  play({ev(0, kSetTempo, 150), ev(0, kSyncMark, 0x42), ev(1, kSetTempo, 0)});
  ticks(7);
  EXPECT_EQ(seq.tempo(), 150);
  EXPECT_EQ(seq.syncMark(), 0x42);
}

TEST_F(SequencerTest, RowsRunToSixtyThreeThenTheNextPositionAndTheSongEnds) {
  song.position({song.track({ev(0, kSetSpeed, 1)})});
  song.position({nullptr});
  start();
  ticks(64);
  EXPECT_EQ(seq.position(), 1);
  EXPECT_EQ(seq.row(), 0);
  ticks(63);
  EXPECT_TRUE(seq.playing());
  ticks(1);
  EXPECT_TRUE(seq.ended());
}

TEST_F(SequencerTest, LoopModeStartsOverAfterTheLastPosition) {
  song.position({song.track({ev(0, kSetSpeed, 1), ev(0, kPatternBreak, 0)})});
  song.position({song.track({ev(0, kPatternBreak, 0)})});
  start(true);
  ticks(1);
  EXPECT_EQ(seq.position(), 1);
  ticks(1);
  EXPECT_EQ(seq.position(), 0);
  EXPECT_TRUE(seq.playing());
}

TEST_F(SequencerTest, PositionJumpsBackOnlyInLoopMode) {
  for (bool loop : {false, true}) {
    RecordBuilder local(4, 1);
    local.position({local.track({ev(5, kPositionJump, 2)})});
    local.position({local.track({})});
    local.position({local.track({ev(3, kPositionJump, 1)})});
    Sequencer s;
    s.start(local.build(), loop);
    for (int i = 0; i < 6; ++i) s.tick();
    EXPECT_EQ(s.position(), 2);  // forwards: always
    EXPECT_EQ(s.row(), 0);
    for (int i = 0; i < 4; ++i) s.tick();
    if (loop) {
      EXPECT_EQ(s.position(), 1);
      EXPECT_EQ(s.row(), 0);
    } else {
      EXPECT_EQ(s.position(), 2);  // ignored: the row simply goes on
      EXPECT_EQ(s.row(), 4);
    }
  }
}

TEST_F(SequencerTest, EmptyTracksAndNoTrackKeepSoundingNotes) {
  song.position({song.track({ev(0, kSetInstrument, 0), ev(0, 60, 64), ev(0, kSetSpeed, 1)})});
  song.position({song.track({})});
  song.position({nullptr});
  start();
  ticks(64);
  EXPECT_EQ(seq.position(), 1);
  EXPECT_TRUE(ch().voice.active);
  ticks(64);
  EXPECT_EQ(seq.position(), 2);
  EXPECT_TRUE(ch().voice.active);
  EXPECT_EQ(ch().volume, 64);
}

TEST_F(SequencerTest, PanningComesFromTheHeader) {
  song.record().panning[1] = 20;
  play({});
  EXPECT_EQ(ch(0).panning, -63);
  EXPECT_EQ(ch(1).panning, 20);
  EXPECT_EQ(seq.globalVolume(), 64);
}

}  // namespace
}  // namespace soundkit::testing

namespace soundkit::testing {
namespace {

// Values no reader should write but a damaged record may hold: the player keeps to its bounds.
TEST(SequencerBounds, OddRecordsPlayWithoutLeavingTheirBlocks) {
  RecordBuilder song(40, 0, 0);  // channel count past 16, speed and tempo 0
  song.instrument(std::vector<std::uint8_t>(100, 0xF0), 0, 200, 50, 5000);  // rate 0, loop past the end
  song.instrument(std::vector<std::uint8_t>(3, 0x10), 65535, 64, 1, 2);    // tiny loop, highest rate
  song.instrument({}, 8363, 64);                                            // no data
  song.position({song.track({ev(0, kSetInstrument, 0), ev(0, 0, 64), ev(0, kSampleOffset, 0xFF), ev(1, kSetInstrument, 1),
                             ev(1, 126, 64), ev(1, kPortamento, 0x80), ev(2, kSetInstrument, 2), ev(2, 60, 64),
                             ev(3, kSetInstrument, 77), ev(3, 60, 64), ev(4, kArpeggio, 0xFF), ev(5, kVibrato, 0xFF),
                             ev(6, kPositionJump, 200), ev(99, 60, 64)}),
                 nullptr, song.track({ev(0, 0x7F, 0xFF), ev(0, kTonePortamento, 0xFF), ev(0, kNoteDelay, 0xFF)})});
  KitPlayer player;
  player.configure(22000, 40, true);
  player.play(song.build(), true);
  std::vector<std::uint8_t> out(2 * 4096);
  for (int i = 0; i < 200; ++i) player.renderUnsigned8(out.data(), 4096);
  EXPECT_EQ(player.sequencer().channelCount(), kMaxChannels);
  EXPECT_GT(player.ticksPlayed(), 0u);
}

}  // namespace
}  // namespace soundkit::testing

namespace soundkit::testing {
namespace {

TEST(KitPlayerTiming, TicksFollowTheTempoAcrossBlocks) {
  RecordBuilder song(4, 6, 125);
  song.position({song.track({ev(0, code::kNothing, 0x55), ev(1, code::kSetTempo, 250)})});
  KitPlayer player;
  player.configure(22000, 4, true);
  player.play(song.build(), false);
  std::vector<std::uint8_t> out(2 * 4000);
  // Row 0: 6 ticks at 50 a second (440 frames each); then 100 a second (220 frames each).
  for (int i = 0; i < 3; ++i) player.renderUnsigned8(out.data(), 880);  // 2640 frames: ticks 0-5 of row 0
  EXPECT_EQ(player.ticksPlayed(), 6u);
  EXPECT_EQ(player.sequencer().tempo(), 125);
  player.renderUnsigned8(out.data(), 1);  // row 1 begins, tempo 250
  EXPECT_EQ(player.sequencer().tempo(), 250);
  player.renderUnsigned8(out.data(), 219 + 220 * 9);
  EXPECT_EQ(player.ticksPlayed(), 16u);
  EXPECT_EQ(player.sequencer().channel(0).volume, 0);  // 0x85 did nothing
}

}  // namespace
}  // namespace soundkit::testing
