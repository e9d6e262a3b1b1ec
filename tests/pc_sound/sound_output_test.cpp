// The sound output renders the timeline into its sink, inline or on a worker thread beside the
// machine; the sink must get the same frames either way.
#include "pc/sound/sound_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

struct CaptureSink final : AudioSink {
  std::uint32_t rateHz() const override { return 44100; }
  void write(std::span<const StereoFrame> frames) override { captured.insert(captured.end(), frames.begin(), frames.end()); }
  std::vector<StereoFrame> captured;
};

// Two seconds of a square wave whose level and period wander, with a silent gap and gain
// changes, rendered by a fresh machine; `aside` chooses the worker.
std::vector<StereoFrame> render(bool aside) {
  Machine machine;
  SoundTimeline timeline{machine};
  SoundOutput& output = machine.add(std::make_unique<SoundOutput>(machine, timeline));
  CaptureSink sink;
  output.setRenderAside(aside);
  output.attach(&sink);
  const SoundSourceId left = timeline.addSource({"left", SoundRoute::left});
  const SoundSourceId both = timeline.addSource({"both"});
  std::int32_t level = 9000;
  for (int step = 0; step < 4000; ++step) {
    const Ticks when = machine.now() + microseconds(137 + step % 411);
    if (step % 1000 < 900) {
      timeline.setLevel(left, when, level);
      timeline.setLevel(both, when, -level / 2);
    }
    if (step % 250 == 0) timeline.setGain(both, when, kUnityGain / (1 + step % 3), kUnityGain);
    level = -level + (step % 7) * 100;
    machine.advanceTo(when);
  }
  output.flush();
  std::vector<StereoFrame> frames = sink.captured;
  output.attach(nullptr);
  return frames;
}

TEST(SoundOutput, RenderingAsideGivesTheFramesOfRenderingInline) {
  const std::vector<StereoFrame> inline_ = render(false);
  const std::vector<StereoFrame> aside = render(true);
  ASSERT_GT(inline_.size(), 44100u);  // the whole run reached the sink
  bool sound = false;
  for (const StereoFrame& f : inline_) sound |= f.left != 0 || f.right != 0;
  EXPECT_TRUE(sound);
  EXPECT_EQ(aside, inline_);
}

}  // namespace
}  // namespace pc
