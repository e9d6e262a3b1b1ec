// BRELLIX plays a real song on every output device of the machine: the sound each device makes
// is recorded, and what reached the ports and the DMA controller is checked against the raw file
// of device 8 and against the other devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brellix/output/sound_blaster_card.h"
#include "device_rig.h"
#include "song_run.h"

namespace brellix::testing {
namespace {

const std::filesystem::path kSong = std::filesystem::path(TRACKER_MODULES_DIR) / "real" / "pennylane.mod";
constexpr double kRawRateHz = 12052;

// Device 8 once for all tests: the song's mono bytes at the default rate.
const SongResult& reference() {
  static const SongResult result = playSong(kSong, SongOptions{8});
  return result;
}

double songSeconds() { return static_cast<double>(reference().raw.size()) / kRawRateHz; }

// Loudness of the recording once its constant part is taken out.
double rms(const std::vector<std::int16_t>& wav) {
  double mean = 0;
  for (std::int16_t v : wav) mean += v;
  mean /= static_cast<double>(std::max<std::size_t>(wav.size(), 1));
  double sum = 0;
  for (std::int16_t v : wav) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(wav.size(), 1)));
}

TEST(Song, RawReferenceHoldsTheWholeSong) {
  ASSERT_EQ(reference().exitCode, 0);
  EXPECT_GT(songSeconds(), 10.0);
}

class EveryDevice : public ::testing::TestWithParam<int> {};

TEST_P(EveryDevice, RecordsTheWholeSongWithSoundInIt) {
  const SongResult run = playSong(kSong, SongOptions{GetParam()});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.wavRate, 44100u);
  EXPECT_NEAR(run.wavSeconds(), songSeconds(), songSeconds() * 0.01);
  EXPECT_GT(rms(run.wav), 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Devices1To7, EveryDevice, ::testing::Range(1, 8));

TEST(Song, CovoxMonoReceivesExactlyTheRawFilesBytes) {
  SongOptions options{3};
  options.recordPorts = true;
  const SongResult run = playSong(kSong, options);
  EXPECT_EQ(run.writtenTo(0x378), reference().raw);
}

TEST(Song, SoundBlasterDirectSendsTheRawFilesBytesAfterEachCommand) {
  SongOptions options{5};
  options.recordPorts = true;
  const SongResult run = playSong(kSong, options);
  // The DSP's write port after the card's start-up: 0x10 and the sample, over and over.
  const auto bytes = run.writtenTo(0x22C);
  std::vector<std::uint8_t> samples;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != 0x10) ++i;
  for (; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] != 0x10) break;
    samples.push_back(bytes[i + 1]);
  }
  EXPECT_EQ(i + 1, bytes.size());  // the speaker-off command ends it
  EXPECT_EQ(bytes.back(), 0xD3);
  EXPECT_EQ(samples, reference().raw);
}

// The Pro device's first kick finds nothing pending and counts an underrun, and the mixer's
// next tick answers it: the request goes down in 100 Hz steps until the DSP's rate really
// changes (12000 and 11900 and 11800 all give 11904 Hz, 11700 gives 11627 Hz).
TEST(Song, ProDeviceUnderrunLowersTheRateIn100HzSteps) {
  SongOptions options{6};
  options.recordPorts = true;
  const SongResult run = playSong(kSong, options);
  const auto bytes = run.writtenTo(0x22C);
  std::vector<std::uint8_t> timeConstants;
  for (std::size_t k = 0; k + 1 < bytes.size(); ++k)
    if (bytes[k] == 0x40) timeConstants.push_back(bytes[++k]);
  EXPECT_EQ(timeConstants, (std::vector<std::uint8_t>{214, 214, 213}));

  DeviceRig rig;
  SoundBlasterCard card(rig.machine);
  card.init();
  card.setStereoFlag(true);
  for (std::uint16_t request : {12000, 11900, 11800}) EXPECT_EQ(card.timeConstantRounding(request), 11904) << request;
  EXPECT_EQ(card.timeConstantRounding(11700), 11627);
}

TEST(Song, WithoutACardTheSoundBlasterDevicesNeitherHangNorCrash) {
  for (int device : {5, 6, 7}) {
    SongOptions options{device};
    options.card = pc::SoundCardKind::none;
    options.timeoutSeconds = 60;
    const SongResult run = playSong(kSong, options);
    EXPECT_EQ(run.exitCode, 0) << device;  // ended by the unattended Esc, not the timeout
    EXPECT_LT(run.endTime, pc::seconds(40)) << device;
  }
}

}  // namespace
}  // namespace brellix::testing
