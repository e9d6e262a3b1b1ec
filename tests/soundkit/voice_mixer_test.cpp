// The mixer's finished blocks: saturation, the two sides interleaved, and the 8-bit samples as
// the high bytes of the 16-bit ones, for block lengths on either side of the eight-frame steps.
#include <gtest/gtest.h>

#include "record_builder.h"
#include "soundkit/pitch.h"
#include "soundkit/voice_mixer.h"

namespace soundkit::testing {
namespace {

struct FinishCase {
  bool stereo;
  std::size_t frames;
};

class VoiceMixerFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(VoiceMixerFinish, SaturatesInterleavesAndGivesTheHighBytes) {
  const auto [stereo, frames] = GetParam();
  // Full-scale square waves on four channels, all hard left: their sum overflows 16 bits.
  std::vector<std::uint8_t> square(64);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 4) % 2 ? 255 : 0;
  RecordBuilder song(4);
  song.position({nullptr, nullptr, nullptr, nullptr});
  Sequencer sequencer;
  sequencer.start(song.build(), false);
  for (int c = 0; c < 4; ++c) {
    ChannelState& channel = sequencer.channel(c);
    channel.voice = Voice{square.data(), 64, 0, 64, 0, 8000, true};
    channel.playPeriod = kMiddlePeriod;
    channel.playVolume = kMaxVolume;
    channel.panning = -kPanRight;
  }
  auto mix = [&](VoiceMixer& mixer) {
    for (int c = 0; c < 4; ++c) sequencer.channel(c).voice.position = 0;
    mixer.configure(8000, 2, stereo);  // headroom for two: four voices overflow it
    mixer.beginBlock(frames);
    mixer.mixVoices(sequencer, 0, frames);
  };
  const std::size_t samples = frames * (stereo ? 2 : 1);
  VoiceMixer mixer;
  mix(mixer);
  std::vector<std::int16_t> words(samples);
  mixer.finishSigned16(words.data());
  mix(mixer);
  std::vector<std::uint8_t> bytes(samples);
  mixer.finishUnsigned8(bytes.data());

  int top = 0;
  int bottom = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    EXPECT_EQ(bytes[i], (words[i] >> 8) + 128) << i;
    const bool rightSide = stereo && i % 2 == 1;
    if (rightSide) {
      EXPECT_EQ(words[i], 0) << i;  // hard left: nothing on the right
    }
    top += words[i] == 32767;
    bottom += words[i] == -32768;
  }
  // The square's first four samples are low and the next four high: both ends saturate.
  EXPECT_GT(bottom, 0);
  if (frames > 4) {
    EXPECT_GT(top, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, VoiceMixerFinish,
                         ::testing::Values(FinishCase{true, 1}, FinishCase{true, 7}, FinishCase{true, 8}, FinishCase{true, 9},
                                           FinishCase{true, 37}, FinishCase{false, 1}, FinishCase{false, 15}, FinishCase{false, 16},
                                           FinishCase{false, 17}, FinishCase{false, 41}));

}  // namespace
}  // namespace soundkit::testing
