// The mixer: level and step, the mixing loop at loop and sample ends, the ring of blocks, the
// rate negotiation and adaptation, and the frame reductions.
#include "brellix/mixer/frame_reduction.h"
#include "brellix/mixer/mixer.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "brellix/timer/rate_rounding.h"

namespace {

using namespace brellix;

// Each case pairs master, volume and channel count with the expected level. Loud inputs cap at
// 127: 255 × 64 gives 127 over 1, 3, 4 or 8 channels, and only 16 channels bring it down to 63.
TEST(VoiceLevel, MasterTimesVolumeSharedOverChannels) {
  struct Case { std::uint8_t master, volume, channels, level; };
  for (Case c : {Case{255, 64, 4, 127}, Case{255, 64, 8, 127}, Case{128, 64, 4, 127}, Case{64, 64, 4, 64},
                 Case{44, 64, 4, 44}, Case{255, 0, 4, 0}, Case{255, 64, 16, 63}, Case{255, 64, 3, 127},
                 Case{255, 32, 1, 127}, Case{255, 10, 4, 39}}) {
    EXPECT_EQ(voiceLevel(c.master, c.volume, c.channels), c.level)
        << int(c.master) << " x " << int(c.volume) << " over " << int(c.channels);
  }
}

TEST(VoiceStep, SixteenDotEightBytesPerFrame) {
  // Period 428 at 12052 Hz: 3584000 / 428 / 12052 = 0.6948 bytes per frame.
  VoiceStep s = voiceStep(428, 12052);
  EXPECT_EQ(s.integer, 0);
  // 917504000 is 3584000 × 256, so the fraction is counted in 256ths. Here 0.6948 × 256 ≈ 177.9,
  // which is kept as the truncated 177.
  EXPECT_EQ(s.fraction, 917504000u / (428u * 12052u));
  // Period 1 at 1000 Hz: 3584 bytes per frame.
  s = voiceStep(1, 1000);
  EXPECT_EQ(s.integer, 3584);
  EXPECT_EQ(s.fraction, 0);
  // Zero period and zero rate count as 1 instead of dividing by zero.
  EXPECT_EQ(voiceStep(0, 0).integer, voiceStep(1, 1).integer);
  // The period is scaled by the ratio of the second argument to the third: 16726 / 8363 doubles
  // 428 to 856. A zero third argument leaves the period unchanged instead of dividing.
  EXPECT_EQ(scaledPeriodOf(428, 8363, 8363), 428);
  EXPECT_EQ(scaledPeriodOf(428, 16726, 8363), 856);
  EXPECT_EQ(scaledPeriodOf(428, 5, 0), 428);
}

// Bytes run 1, 2, 3, …, so each mixed word is (position + 1) × level. A frame's output therefore
// shows which byte was read, and 0 stays distinct from byte 0.
std::vector<std::int8_t> ramp(int length) {
  std::vector<std::int8_t> data(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i + 1);
  return data;
}

// The step and level are written after startVoice, so a test sets the bytes per frame directly
// instead of deriving them from a period and a rate.
Voice playing(const std::vector<std::int8_t>& data, std::uint32_t loopStart, std::uint32_t loopLength,
              std::uint16_t stepInteger, std::uint8_t stepFraction = 0, std::uint8_t level = 1) {
  VoiceSource source{static_cast<std::uint32_t>(data.size()), loopStart, loopLength, data.data()};
  Voice v;
  startVoice(v, &source);
  v.stepInteger = stepInteger;
  v.stepFraction = stepFraction;
  v.level = level;
  return v;
}

// Gathers one mixer column across a block, so a single voice's output can be compared as a list.
std::vector<int> column(const std::vector<MixFrame>& frames, int c) {
  std::vector<int> out;
  for (const MixFrame& f : frames) out.push_back(f.words[static_cast<std::size_t>(c)]);
  return out;
}

// The 999 pre-fill proves that the trailing zeros are actually written, not left over. With step 2
// over 5 bytes, the move from position 4 to 6 passes the end, so frames 3 to 5 are cleared and the
// voice is marked ended.
TEST(MixVoice, UnloopedEndInsideBlockSilencesTheRest) {
  auto data = ramp(5);
  Voice v = playing(data, 0, 0, 2);
  std::vector<MixFrame> frames(6);
  for (MixFrame& f : frames) f.words[2] = 999;
  mixVoice(v, frames, 2);
  // Positions 0, 2, 4: the frame that passes the end still carries the last sample.
  EXPECT_EQ(column(frames, 2), (std::vector<int>{1, 3, 5, 0, 0, 0}));
  EXPECT_TRUE(v.ended());
  std::vector<MixFrame> next(3);
  for (MixFrame& f : next) f.words[2] = 999;
  mixVoice(v, next, 2);  // stays silent until the next start
  EXPECT_EQ(column(next, 2), (std::vector<int>{0, 0, 0}));
}

TEST(MixVoice, LoopWrapsAndFractionCarries) {
  auto data = ramp(8);
  // A stepFraction of 0x80 is 128/256 = 0.5 byte. Level 2 doubles each byte, so position 1.5 reads
  // byte 1 (value 2) and gives 4.
  Voice v = playing(data, 4, 4, 1, 0x80, 2);  // 1.5 bytes per frame, loop over bytes 4..7
  std::vector<MixFrame> frames(8);
  mixVoice(v, frames, 0);
  // Positions 0, 1.5, 3, 4.5, 6, 7.5, then 9 - 4 = 5, 6.5, and 8 - 4 = 4 is stored back.
  EXPECT_EQ(column(frames, 0), (std::vector<int>{2, 4, 8, 10, 14, 16, 12, 14}));
  EXPECT_FALSE(v.ended());
  EXPECT_EQ(v.position, 4);
  // The last step, 6.5 + 1.5 = 8.0, carries the fraction fully into the position, which leaves 0.
  EXPECT_EQ(v.fraction, 0);
}

TEST(MixVoice, StepLargerThanLoopSubtractsTheLoopOncePerFrame) {
  auto data = ramp(10);
  Voice v = playing(data, 6, 4, 7);  // loop 6..9, step 7
  std::vector<MixFrame> frames(3);
  mixVoice(v, frames, 1);
  // 0 -> 7 (>= loop end 10? no) ; 7 -> 14 -> 10 (once, still past the loop end) ; 10 -> 17 -> 13
  EXPECT_EQ(column(frames, 1), (std::vector<int>{1, 8, 0}));  // position 10 lies past the data: silence
  // 10 + 7 = 17, and one subtraction of the loop length gives 13. That stays past the loop end of
  // 10 and is stored back as it is; the next frame subtracts again.
  EXPECT_EQ(v.position, 13);
}

// A loop length of 1, 2 or 3 does not set the looped state. All 4 bytes play once and then silence
// follows, exactly as with no loop.
TEST(MixVoice, LoopsOfThreeBytesOrLessPlayOnce) {
  auto data = ramp(4);
  for (std::uint32_t loopLength : {1u, 2u, 3u}) {
    Voice v = playing(data, 0, loopLength, 1);
    EXPECT_FALSE(v.looped());
    std::vector<MixFrame> frames(6);
    mixVoice(v, frames, 0);
    EXPECT_EQ(column(frames, 0), (std::vector<int>{1, 2, 3, 4, 0, 0})) << loopLength;
  }
  Voice looped = playing(data, 0, 4, 1);
  EXPECT_TRUE(looped.looped());
}

// Four different routes to silence: level 0, the enabled flag cleared, the ended flag set, and a
// start with no source, which clears every flag. Each must overwrite the -7 pre-fill with zeros
// and report all 4 frames as zero.
TEST(MixVoice, SilentVoicesWriteExactZeros) {
  auto data = ramp(100);
  Voice silentLevel = playing(data, 0, 0, 1, 0, 0);
  Voice disabled = playing(data, 0, 0, 1);
  disabled.flags &= static_cast<std::uint8_t>(~Voice::kEnabled);
  Voice ended = playing(data, 0, 0, 1);
  ended.flags |= Voice::kEnded;
  Voice cleared;
  startVoice(cleared, nullptr);
  EXPECT_EQ(cleared.flags, 0);
  for (Voice* v : {&silentLevel, &disabled, &ended, &cleared}) {
    std::vector<MixFrame> frames(4);
    for (MixFrame& f : frames) f.words[5] = -7;
    EXPECT_EQ(mixVoice(*v, frames, 5), 4u);
    EXPECT_EQ(column(frames, 5), (std::vector<int>{0, 0, 0, 0}));
  }
}

// mixVoice's fourth argument tells it how many leading frames are already zero. Its return value
// is how many leading frames are zero afterwards: a silent voice reports at least the whole block,
// and a live voice reports 0.
TEST(MixVoice, KnownZeroFramesAreLeftAloneAndPlayingForgetsThem) {
  auto data = ramp(100);
  Voice ended = playing(data, 0, 0, 1);
  ended.flags |= Voice::kEnded;
  std::vector<MixFrame> frames(4);
  for (MixFrame& f : frames) f.words[5] = -7;
  // Frames 0 and 1 are claimed zero: only 2 and 3 are written.
  EXPECT_EQ(mixVoice(ended, frames, 5, 2), 4u);
  EXPECT_EQ(column(frames, 5), (std::vector<int>{-7, -7, 0, 0}));
  // A longer claim than the block stays (the frames after the block are zero too).
  EXPECT_EQ(mixVoice(ended, frames, 5, 6), 6u);
  Voice live = playing(data, 0, 0, 1);
  EXPECT_EQ(mixVoice(live, frames, 5, 4), 0u);
  EXPECT_NE(column(frames, 5), (std::vector<int>{0, 0, 0, 0}));
}

TEST(StartVoice, LongSamplesPlayOnlyTheirFirstBlock) {
  VoiceSource longLoop{100000, 70000, 20000, nullptr};  // loop lies wholly in the second block
  Voice v;
  startVoice(v, &longLoop);
  // A source longer than 65520 bytes is cut to 65520. Loop fields beyond that point are moved back
  // by 65520: the loop end 90000 becomes 24480.
  EXPECT_EQ(v.end, 65520);
  EXPECT_EQ(v.loopEnd, 90000 - 65520);
  EXPECT_EQ(v.loopLength, 20000);

  VoiceSource straddling{100000, 60000, 20000, nullptr};
  startVoice(v, &straddling);
  EXPECT_EQ(v.loopEnd, 80000 - 65520);
  // For a loop that straddles the cut, 20000 − 65520 wraps in 16 bits to 20016. That is the loop
  // length the voice keeps.
  EXPECT_EQ(v.loopLength, static_cast<std::uint16_t>(20000 - 65520));

  VoiceSource inside{100000, 1000, 2000, nullptr};
  startVoice(v, &inside);
  // A loop lying wholly before the cut keeps its end (1000 + 2000) and its length unchanged.
  EXPECT_EQ(v.loopEnd, 3000);
  EXPECT_EQ(v.loopLength, 2000);
}

TEST(MixVoice, SignedProductOfSampleAndLevel) {
  std::vector<std::int8_t> data{-128, 127, -1};
  Voice v = playing(data, 0, 0, 1, 0, 127);
  std::vector<MixFrame> frames(3);
  mixVoice(v, frames, 0);
  // The words are the plain products: −128 × 127 = −16256, 127 × 127 = 16129 and −1 × 127 = −127.
  // No scaling follows the multiplication.
  EXPECT_EQ(column(frames, 0), (std::vector<int>{-16256, 16129, -127}));
}

// --- Frame reductions.

MixFrame frameWith(std::initializer_list<std::pair<int, int>> words) {
  MixFrame f;
  for (auto [c, w] : words) f.words[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(w);
  return f;
}

TEST(FrameReduction, MonoSumsSidesAndSaturatesWhereTheyMeet) {
  struct Case { MixFrame frame; std::uint8_t mono; };
  const Case cases[] = {
      {MixFrame{}, 128},
      {frameWith({{0, 256}}), 129},
      {frameWith({{1, -256}}), 127},
      // Left 16129 x 2 = 32258 and right the same: the sum saturates at 32767 -> 0x7F ^ 0x80.
      {frameWith({{0, 16129}, {3, 16129}, {1, 16129}, {2, 16129}}), 255},
      {frameWith({{0, -16256}, {3, -16256}, {1, -16256}, {2, -16256}}), 0},
      // Three words on one side wrap in 16 bits before the sides meet: 3 x 16129 = 48387 -> -17149.
      {frameWith({{0, 16129}, {3, 16129}, {4, 16129}}), static_cast<std::uint8_t>(((-17149 >> 8) & 0xFF) ^ 0x80)},
  };
  // The mono byte is the high byte of the saturated sum of both sides, flipped by 0x80. For
  // example, 256 gives 0x01 ^ 0x80 = 129, and an empty frame gives the midpoint 128.
  for (const Case& c : cases) EXPECT_EQ(monoByte(c.frame), c.mono);
}

TEST(FrameReduction, StereoCrossMixGivesEachSideThreeFifthsOfTheOther) {
  // Left 8000 only: left 1.25 x 8000 = 10000, right 0.75 x 8000 = 6000.
  StereoBytes b = crossMixBytes(frameWith({{0, 8000}}));
  EXPECT_EQ(b.left, outputByte(10000));
  EXPECT_EQ(b.right, outputByte(6000));
  b = crossMixBytes(frameWith({{1, -8000}}));
  EXPECT_EQ(b.left, outputByte(-6000));
  EXPECT_EQ(b.right, outputByte(-10000));
  // An all-zero frame maps to the unsigned midpoint 128 on both outputs.
  b = crossMixBytes(MixFrame{});
  EXPECT_EQ(b.left, 128);
  EXPECT_EQ(b.right, 128);
  // Loud on both sides: every addition saturates.
  b = crossMixBytes(frameWith({{0, 30000}, {1, 30000}}));
  EXPECT_EQ(b.left, 255);
  EXPECT_EQ(b.right, 255);
  b = crossMixBytes(frameWith({{0, -30000}, {1, -30000}}));
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 0);
}

// --- The mixer object.

struct MixerFixture : ::testing::Test {
  // The mixer receives this counter by pointer. Tests raise it to simulate playback underruns, and
  // adaptRate is expected to reset it to 0.
  std::uint16_t underruns = 0;
  // Counts calls of the second link. The rate tests use this count to see when the periodic entry
  // is reinstalled.
  int installs = 0;
  int allocations = 0;
  // Once this many allocations have succeeded, the allocation link returns nullptr. This lets a
  // test make allocateBlocks fail partway.
  int allocationsAllowed = 100;
  // By default the device's rate rounding decides the accepted rate, so outputRateHz equals
  // roundTimerRate of the settled request. A test could swap in another rule here.
  std::function<std::uint16_t(std::uint16_t)> adjust = [](std::uint16_t r) { return roundTimerRate(r); };
  // Declared after every field its lambdas reach through this. Members initialize in declaration
  // order, so those fields already exist if the constructor calls a link.
  Mixer mixer{MixerLinks{
      [this](std::uint16_t r) { return adjust(r); },
      [this] { ++installs; },
      &underruns,
      [this](std::uint32_t size) -> void* {
        if (allocations >= allocationsAllowed) return nullptr;
        ++allocations;
        return std::malloc(size);
      },
      [](void* p, std::uint32_t) { std::free(p); },
  }};
};

TEST_F(MixerFixture, SetRateNegotiatesInHundredHertzSteps) {
  struct Case { std::uint16_t requested, settledRequest, accepted; };
  // Requests settle in the range 1000..43400, as the cases show: 500 rises to 1000, while 44100
  // and 50000 settle at 43400. The accepted rate is the rounding of the settled request: 12000
  // becomes 12052, and 43400 becomes 42613.
  for (Case c : {Case{500, 1000, 1000}, Case{50000, 43400, 42613}, Case{44100, 43400, 42613},
                 Case{12000, 12000, 12052}}) {
    mixer.setRate(c.requested);
    EXPECT_EQ(mixer.requestedRateHz(), c.settledRequest) << c.requested;
    EXPECT_EQ(mixer.outputRateHz(), c.accepted) << c.requested;
  }
}

// Reinstallation follows the accepted rate, not the request. 12000 and 12050 both round to 12052,
// so only 22050 triggers a second install.
TEST_F(MixerFixture, OnlyAChangedRateReinstallsThePeriodicEntry) {
  mixer.setRate(12000);
  EXPECT_EQ(installs, 1);
  mixer.setRate(12000);
  mixer.setRate(12050);  // rounds to the same 12052
  EXPECT_EQ(installs, 1);
  mixer.setRate(22050);
  EXPECT_EQ(installs, 2);
}

// With underruns pending, adaptRate clears the counter and lowers the request in 100 Hz steps
// until the rounded rate changes: 42613 drops to 41144. With no underruns, or with adaptation
// turned off, the rate stays as it is.
TEST_F(MixerFixture, RateAdaptationLowersUntilTheDeviceRateChanges) {
  mixer.setRate(44100);  // settles at 42613 (request 43400)
  mixer.adaptRate();     // no underruns: nothing
  EXPECT_EQ(mixer.outputRateHz(), 42613);
  underruns = 2;
  mixer.adaptRate();
  EXPECT_EQ(underruns, 0);
  // 43300 and below give divisor 28 (42613) until the request reaches the next divisor's range.
  EXPECT_LT(mixer.outputRateHz(), 42613);
  EXPECT_EQ(mixer.outputRateHz(), roundTimerRate(mixer.requestedRateHz()));
  EXPECT_EQ(mixer.outputRateHz(), 41144);  // divisor 29

  mixer.setAdaptationEnabled(false);
  underruns = 5;
  mixer.adaptRate();
  EXPECT_EQ(mixer.outputRateHz(), 41144);
}

TEST_F(MixerFixture, BlockGeometryFollowsTheOutputRate) {
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  // In both cases the frame count is the output rate divided by 50, rounded down: 12052 / 50 = 241
  // and 42613 / 50 = 852.
  EXPECT_EQ(mixer.framesPerBlock(), 241);
  EXPECT_EQ(mixer.blockRateHz(), 12052);
  mixer.setRate(44000);
  mixer.refreshBlockGeometry();
  EXPECT_EQ(mixer.framesPerBlock(), 852);
}

TEST_F(MixerFixture, RingThatStaysFullHoldsTheProducer) {
  ASSERT_TRUE(mixer.allocateBlocks());
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  mixer.resetRing();
  // The ring accepts three blocks and refuses the fourth. Blocks are numbered from 1, so the first
  // block filled and handed out is block(1).
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(mixer.produceBlock(4));
  EXPECT_FALSE(mixer.produceBlock(4));
  EXPECT_TRUE(mixer.ringFull());
  EXPECT_FALSE(mixer.produceBlock(4));  // still full: nothing is overwritten

  MixBlock* first = mixer.nextFullBlock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, &mixer.block(1));
  EXPECT_EQ(first->frameCount, 241);
  EXPECT_EQ(first->rateHz, 12052);
  // nextFullBlock marks the block busy until the consumer clears busy. The producer may reuse a
  // slot only once the consumer has cleared it.
  EXPECT_FALSE(mixer.produceBlock(4));  // handed out but still busy until played
  first->busy = 0;
  EXPECT_TRUE(mixer.produceBlock(4));
  EXPECT_FALSE(mixer.ringFull());
  EXPECT_EQ(mixer.nextFullBlock(), &mixer.block(2));
  EXPECT_EQ(mixer.nextFullBlock(), &mixer.block(3));
  EXPECT_EQ(mixer.nextFullBlock(), &mixer.block(1));
  mixer.block(2).busy = 0;  // played: the consumer finds nothing new there
  EXPECT_EQ(mixer.nextFullBlock(), nullptr);
}

TEST_F(MixerFixture, AChannelThatFallsSilentClearsEachBlockItPlayedIn) {
  ASSERT_TRUE(mixer.allocateBlocks());
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  mixer.resetRing();
  auto data = ramp(100);
  // Produces one block and frees it right away, once for each ring slot, so every block in the
  // ring is rewritten exactly once per cycle.
  auto cycle = [this] {
    for (int i = 0; i < Mixer::kRingSize; ++i) {
      ASSERT_TRUE(mixer.produceBlock(4));
      MixBlock* block = mixer.nextFullBlock();
      ASSERT_NE(block, nullptr);
      block->busy = 0;
    }
  };
  auto columnIsZero = [this](int number, int c) {
    const MixBlock& b = mixer.block(number);
    for (std::uint16_t i = 0; i < mixer.framesPerBlock(); ++i)
      if (b.frames[i].words[static_cast<std::size_t>(c)] != 0) return false;
    return true;
  };
  // Voice 2 writes column 1 of each block, as the checks below expect. Its 100-byte loop keeps it
  // sounding through every block.
  mixer.voice(2) = playing(data, 0, 100, 1);  // looped: plays through every block
  cycle();
  for (int number = 1; number <= Mixer::kRingSize; ++number) EXPECT_FALSE(columnIsZero(number, 1)) << number;
  mixer.voice(2).flags |= Voice::kEnded;
  cycle();
  // A voice that has ended must zero its column in each block, because every block still held its
  // earlier output.
  for (int number = 1; number <= Mixer::kRingSize; ++number) EXPECT_TRUE(columnIsZero(number, 1)) << number;
}

TEST_F(MixerFixture, OutOfMemoryKeepsNoBlocks) {
  allocationsAllowed = 2;
  // With only two allocations allowed, allocateBlocks reports failure and keeps no blocks. After
  // that, produceBlock refuses to run.
  EXPECT_FALSE(mixer.allocateBlocks());
  EXPECT_FALSE(mixer.blocksAllocated());
  EXPECT_FALSE(mixer.produceBlock(4));
}

TEST_F(MixerFixture, UpdateVoiceSetsLevelStepAndScaledPeriod) {
  mixer.setAllMasterVolumes(static_cast<std::uint8_t>(300));  // the low 8 bits: 44
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  std::uint16_t period = 0;
  // A zero period is written back through the reference as 1. That 1 is then scaled by 16726 /
  // 8363 to give 2. The level of 44 matches VoiceLevel's case of 44 × 64 over 4 channels.
  std::uint16_t scaled = mixer.updateVoice(1, 64, period, 8363 * 2, 8363, true, 4);
  EXPECT_EQ(period, 1);  // a zero period becomes 1
  EXPECT_EQ(scaled, 2);
  EXPECT_EQ(mixer.voice(1).level, 44);
  EXPECT_TRUE(mixer.voice(1).enabled());

  period = 428;
  mixer.setChannelEnabled(2, false);
  // With the sixth argument false, the period comes back unscaled. The channel that was switched
  // off leaves its voice disabled. The step still follows the unscaled 428 at the accepted 12052
  // Hz.
  scaled = mixer.updateVoice(2, 64, period, 1, 2, false, 4);  // no sample: unscaled
  EXPECT_EQ(scaled, 428);
  EXPECT_FALSE(mixer.voice(2).enabled());
  EXPECT_EQ(mixer.voice(2).stepFraction, voiceStep(428, 12052).fraction);
}

}  // namespace

namespace {

// The mixing loop as written out frame by frame: the reference the mixer must match.
void referenceMix(Voice& v, std::vector<MixFrame>& frames, int c) {
  const auto column = static_cast<std::size_t>(c);
  // The silent cases zero the whole column and leave position, fraction and flags untouched.
  if (!v.enabled() || v.ended() || v.level == 0) {
    for (MixFrame& f : frames) f.words[column] = 0;
    return;
  }
  // The state is widened to 32 bits so that a step carrying the position past 0xFFFF can be
  // detected before it is masked back to 16 bits.
  std::uint32_t position = v.position, fraction = v.fraction;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Positions past the data read as 0. This covers loops and start positions that reach beyond
    // the sample.
    int sample = position < v.dataBytes ? v.data[position] : 0;
    frames[i].words[column] = static_cast<std::int16_t>(sample * v.level);
    // An 8-bit fraction: for example, 0x80 + 0x80 = 0x100 adds 1 to the position and leaves 0
    // behind.
    fraction += v.stepFraction;
    position += v.stepInteger + (fraction >> 8);
    fraction &= 0xFF;
    bool carried = position > 0xFFFF;
    position &= 0xFFFF;
    if (v.looped()) {
      // The loop length is subtracted only once per frame, masked to 16 bits, even when the result
      // is still past the loop end.
      if (carried || position >= v.loopEnd) position = (position - v.loopLength) & 0xFFFF;
    } else if (carried || position >= v.end) {
      v.flags |= Voice::kEnded;
      for (std::size_t rest = i + 1; rest < frames.size(); ++rest) frames[rest].words[column] = 0;
      return;
    }
  }
  v.position = static_cast<std::uint16_t>(position);
  v.fraction = static_cast<std::uint8_t>(fraction);
}

TEST(MixVoice, MatchesTheFrameByFrameLoopOnRandomVoices) {
  std::uint32_t seed = 12345;
  auto random = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  std::vector<std::int8_t> data(70000);
  for (auto& b : data) b = static_cast<std::int8_t>(random(256));
  for (int trial = 0; trial < 3000; ++trial) {
    // Lengths include 0, exactly 65520, and 70000, which is past the 65520 cut.
    const std::uint32_t lengths[] = {0, 1, 4, 100, 3000, 65520, 70000};
    VoiceSource source{lengths[random(7)], 0, 0, data.data()};
    source.loopStart = random(source.length + 50);           // loops may reach past the data
    // A quarter of the trials get a loop length below 4, which exercises the play-once rule.
    source.loopLength = random(4) == 0 ? random(4) : random(source.length + 50);
    Voice v;
    startVoice(v, &source);
    v.level = static_cast<std::uint8_t>(random(128));
    // A quarter of the steps are drawn up to 70000 and then truncated to 16 bits. Large steps make
    // the 16-bit carry and repeated loop subtraction likely.
    v.stepInteger = static_cast<std::uint16_t>(random(4) == 0 ? random(70000) : random(4));
    v.stepFraction = static_cast<std::uint8_t>(random(256));
    v.position = static_cast<std::uint16_t>(random(source.length + 10));
    // The mixer and the reference start from the same copy. Four blocks in a row then check that
    // the stored position, fraction and flags carry correctly from one call to the next.
    Voice expected = v;
    for (int block = 0; block < 4; ++block) {
      // Block sizes of up to 899 frames, including 0.
      std::vector<MixFrame> got(random(900)), want(got.size());
      mixVoice(v, got, 3);
      referenceMix(expected, want, 3);
      ASSERT_EQ(column(got, 3), column(want, 3)) << "trial " << trial << " block " << block;
      ASSERT_EQ(v.position, expected.position) << "trial " << trial;
      ASSERT_EQ(v.fraction, expected.fraction) << "trial " << trial;
      ASSERT_EQ(v.flags, expected.flags) << "trial " << trial;
    }
  }
}

TEST(FrameReduction, SideSumsMatchTheNamedColumnsOnRandomFrames) {
  std::uint32_t seed = 99;
  for (int trial = 0; trial < 10000; ++trial) {
    MixFrame f;
    for (auto& w : f.words) {
      seed = seed * 1664525u + 1013904223u;
      w = static_cast<std::int16_t>(seed >> 16);
    }
    std::uint16_t left = 0, right = 0;
    // Columns are split by kColumnIsLeft and accumulated in 16 bits. Only the low 16 bits of each
    // side are compared, so wrapped sums must match too.
    for (std::size_t c = 0; c < 16; ++c) (kColumnIsLeft[c] ? left : right) += static_cast<std::uint16_t>(f.words[c]);
    SideSums s = sideSums(f);
    ASSERT_EQ(static_cast<std::uint16_t>(s.left), left);
    ASSERT_EQ(static_cast<std::uint16_t>(s.right), right);
  }
}

}  // namespace

namespace {

TEST(FrameReduction, BlockReductionsMatchFrameByFrame) {
  std::uint32_t seed = 7;
  for (int trial = 0; trial < 200; ++trial) {
    // The frame count is 0 at trial 0 and grows with the trial number. This covers empty and
    // uneven block lengths.
    std::vector<MixFrame> frames(static_cast<std::size_t>(trial % 13 + trial));
    // Every column live; only the low eight (the high ones zero); none (all zero).
    const std::uint16_t live = trial % 5 == 0 ? 0 : trial % 3 == 0 ? 0x00FF : kAllColumns;
    for (MixFrame& f : frames) {
      for (std::size_t c = 0; c < kMixChannels; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // Full range words, and small ones that do not saturate.
        const auto w = static_cast<std::int16_t>(trial % 2 ? (seed >> 16) : static_cast<std::int16_t>(seed >> 16) / 64);
        f.words[c] = (live >> c) & 1 ? w : 0;
      }
    }
    // The extra 0xAA byte after the output catches any write past the frame count.
    std::vector<std::uint8_t> mono(frames.size() + 1, 0xAA);
    monoBytes(frames.data(), frames.size(), mono.data(), live);
    for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(mono[i], monoByte(frames[i])) << trial << " frame " << i;
    EXPECT_EQ(mono.back(), 0xAA);  // nothing written past the count

    std::vector<std::uint8_t> stereo(2 * frames.size() + 1, 0xAA);
    crossMixBytes(frames.data(), frames.size(), stereo.data(), live);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const StereoBytes pair = crossMixBytes(frames[i]);
      ASSERT_EQ(stereo[2 * i], pair.left) << trial << " frame " << i;
      ASSERT_EQ(stereo[2 * i + 1], pair.right) << trial << " frame " << i;
    }
    EXPECT_EQ(stereo.back(), 0xAA);
  }
}

}  // namespace
