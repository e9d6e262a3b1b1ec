// The renderer integrates piecewise-constant levels over each output sample.
#include "pc/sound/box_renderer.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

constexpr std::uint32_t kRate = 1000;  // 1 ms output samples keep the arithmetic readable

// Each render call appends to frames, so indices keep counting across calls.
struct RendererTest : ::testing::Test {
  Machine machine;
  SoundTimeline timeline{machine};
  BoxRenderer renderer{kRate};
  std::vector<StereoFrame> frames;
};

TEST_F(RendererTest, LevelChangesInsideASampleAreWeightedByTheirDuration) {
  const SoundSourceId s = timeline.addSource({"test"});
  // Sample 0: 0 for 1/4, 16000 for 3/4. Sample 1: 16000 for 1/2, -16000 for 1/2. Sample 2: -16000.
  timeline.setLevel(s, microseconds(250), 16000);
  timeline.setLevel(s, microseconds(1500), -16000);
  renderer.render(timeline, milliseconds(3), frames);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (StereoFrame{12000, 12000}));
  EXPECT_EQ(frames[1], (StereoFrame{0, 0}));
  EXPECT_EQ(frames[2], (StereoFrame{-16000, -16000}));
}

TEST_F(RendererTest, OnlyWholeSamplesAreRenderedAndTheRestWaitsForTheNextCall) {
  const SoundSourceId s = timeline.addSource({"test"});
  timeline.setLevel(s, microseconds(1800), 10000);
  // Only sample 0 ends by 1.9 ms; sample 1, holding the change at 1.8 ms, is finished by the next
  // call.
  renderer.render(timeline, microseconds(1900), frames);
  ASSERT_EQ(frames.size(), 1u);
  renderer.render(timeline, microseconds(2000), frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].left, 2000);  // 1/5 of the sample at 10000
}

TEST_F(RendererTest, RoutesGainsAndSaturation) {
  const SoundSourceId left = timeline.addSource({"left", SoundRoute::left});
  const SoundSourceId right = timeline.addSource({"right", SoundRoute::right});
  const SoundSourceId both = timeline.addSource({"both"});
  timeline.setLevel(left, 0, 1000);
  timeline.setLevel(right, 0, 2000);
  timeline.setLevel(both, 0, 30000);
  // Left and right gains: both goes at half to the left and whole to the right, so sample 0 left
  // is 1000 + 15000; from 1 ms the right gain is a quarter, giving 2000 + 7500.
  timeline.setGain(both, 0, kUnityGain / 2, kUnityGain);
  timeline.setGain(both, milliseconds(1), kUnityGain / 2, kUnityGain / 4);
  renderer.render(timeline, milliseconds(2), frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (StereoFrame{16000, 32000}));  // right: 2000 + 30000
  EXPECT_EQ(frames[1], (StereoFrame{16000, 9500}));
  timeline.setLevel(both, milliseconds(2), 32767);
  timeline.setGain(both, milliseconds(2), kUnityGain, kUnityGain);
  // Left would be 1000 + 32767 and right 2000 + 32767; both are clamped to the 16-bit maximum.
  renderer.render(timeline, milliseconds(3), frames);
  EXPECT_EQ(frames[2], (StereoFrame{32767, 32767}));  // saturated, not wrapped
}

TEST_F(RendererTest, SampleBoundariesAreExactAtAnAwkwardRate) {
  BoxRenderer r(44100);
  // Sample boundaries are kept in exact ticks, so 44100 samples end on exactly one second and a
  // day's worth on exactly one day.
  EXPECT_EQ(r.sampleStart(44100), kTicksPerSecond);
  EXPECT_EQ(r.sampleStart(44100ull * 3600 * 24), seconds(3600 * 24));
  // A start one tick past a boundary moves up to the next boundary, sample 44101.
  r.startAt(kTicksPerSecond + 1);
  EXPECT_EQ(r.renderedUntil(), r.sampleStart(44101));
}

TEST_F(RendererTest, CoupledSourceLosesItsConstantPart) {
  // The third field set here makes the source lose a held level: 16000 starts above 15000 and
  // decays to under 100 within a second.
  const SoundSourceId s = timeline.addSource({"speaker", SoundRoute::both, true, false});
  timeline.setLevel(s, 0, 16000);
  renderer.render(timeline, seconds(1), frames);
  ASSERT_EQ(frames.size(), kRate);
  EXPECT_GT(frames.front().left, 15000);
  EXPECT_LT(std::abs(frames.back().left), 100);
}

}  // namespace
}  // namespace pc
