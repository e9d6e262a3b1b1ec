// Parallel-port DAC levels, and the WAV file the machine's sound is written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/audio/audio_connection.h"
#include "host/audio/wav_writer.h"
#include "pc/devices/sound/parallel_dac.h"
#include "pc/devices/sound/sound_hardware.h"

namespace pc {
namespace {

// Writes bytes to the parallel-port DAC at 0x378 and checks the level changes it leaves, then
// checks WAV files written by WavWriter directly and by an AudioConnection chosen through
// Settings. readFile, le32 and le16 read a file back and decode its little-endian fields. tempFile
// names each file in the temp directory with the process id, and every test removes its file after
// reading. recordWav runs a whole machine in the fast clock with its sound going to a WAV file,
// and returns the bytes once the machine and connection are gone.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The top byte is widened to uint32 before its shift by 24, so the result is not formed in signed
// int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::filesystem::path tempFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()) + ".wav");
}

TEST(ParallelDac, EachDataWriteIsALevelAtItsTime) {
  Machine machine;
  SoundTimeline timeline(machine);
  ParallelDac dac(machine, timeline);
  machine.out8(0x378, 0x80);  // the rest position: no change
  // 0xFF is 127 above the rest byte 0x80, giving 127 * 256; 0x00 gives -128 * 256.
  machine.out8(0x378, 0xFF);
  const Ticks high = machine.now();
  machine.out8(0x378, 0x00);
  auto changes = timeline.sources()[dac.source()].level.pending();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].time, high);
  EXPECT_EQ(changes[0].level, 127 * 256);
  EXPECT_EQ(changes[1].level, -128 * 256);
  // The data port reads back the last byte written, and the recorded output activity is expected
  // exactly one microsecond before now.
  EXPECT_EQ(machine.in8(0x378), 0x00);
  EXPECT_EQ(machine.lastOutputActivity(), machine.now() - microseconds(1));
}

TEST(WavWriter, HeaderDescribesSixteenBitStereoAndTheDataThatFollows) {
  const auto path = tempFile("wav_header");
  {
    auto writer = host::WavWriter::create(path.string(), 22050, nullptr);
    ASSERT_TRUE(writer);
    const StereoFrame frames[] = {{1, -1}, {0x1234, -0x1234}, {32767, -32768}};
    writer->write(frames);
  }
  auto b = readFile(path);
  std::filesystem::remove(path);
  // 44 header bytes come first, then 12 of data: three frames of two 16-bit samples each.
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size is 36 for the rest of the header plus the data size.
  EXPECT_EQ(le32(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);       // PCM
  EXPECT_EQ(le16(b, 22), 2);       // stereo
  EXPECT_EQ(le32(b, 24), 22050u);
  // The byte rate is rate * 4 and the block align is 4, one frame of two 16-bit samples.
  EXPECT_EQ(le32(b, 28), 22050u * 4);
  EXPECT_EQ(le16(b, 32), 4);
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), 12u);
  // Frames start at offset 44, left sample then right. Offset 48 is the second frame's left, 50
  // its right, and 54 the third frame's right, where -32768 appears as 0x8000.
  EXPECT_EQ(le16(b, 48), 0x1234);
  EXPECT_EQ(le16(b, 50), static_cast<std::uint16_t>(-0x1234));
  EXPECT_EQ(le16(b, 54), 0x8000);
}

TEST(WavWriter, ALongerFileWrittenOverEndsWithTheNewSound) {
  const auto path = tempFile("wav_over");
  {
    // A 1000-byte file is already there, and the result must be cut to the new 52 bytes.
    std::ofstream old(path, std::ios::binary);
    old << std::string(1000, 'x');
  }
  {
    auto writer = host::WavWriter::create(path.string(), 44100, nullptr);
    ASSERT_TRUE(writer);
    const StereoFrame frames[] = {{5, -5}, {6, -6}};
    writer->write(frames);
  }
  auto b = readFile(path);
  std::filesystem::remove(path);
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 36u + 8u);
  EXPECT_EQ(le32(b, 40), 8u);
  // Offset 48 holds the second frame's left sample, 6.
  EXPECT_EQ(le16(b, 48), 6);
}

TEST(WavWriter, UnwritablePathIsReported) {
  std::string error;
  // Creation fails for a missing directory and puts the path in the error text.
  EXPECT_FALSE(host::WavWriter::create("/nonexistent-dir/x.wav", 44100, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

// Runs a machine with its sound going to a WAV file; `program` drives it. Returns the file.
template <class Program>
std::vector<std::uint8_t> recordWav(Program program, std::uint32_t rateHz = 44100) {
  const auto path = tempFile("wav_run");
  Settings settings;
  // The wav: sound setting names the output file, and wavRateHz sets its rate.
  settings.sound = "wav:" + path.string();
  settings.wavRateHz = rateHz;
  settings.clock = ClockMode::fast;
  {
    Machine machine(settings);
    installSoundHardware(machine, IrqLine{});
    auto connection = host::AudioConnection::connect(machine, nullptr);
    EXPECT_EQ(connection->destination(), host::AudioConnection::Destination::wav);
    program(machine);
  }
  auto bytes = readFile(path);
  std::filesystem::remove(path);
  return bytes;
}

TEST(AudioConnection, WavIsRecordedAtTheChosenRate) {
  for (std::uint32_t rate : {22050u, 48000u}) {
    SCOPED_TRACE(rate);
    auto b = recordWav(
        [](Machine& machine) {
          machine.advanceBy(milliseconds(500));
          // 0xC0 is 64 above the rest byte, so from half a second on the level is 64 * 256. The
          // write is repeated each millisecond up to one second.
          machine.out8(0x378, 0xC0);
          while (machine.now() < seconds(1)) {
            machine.advanceBy(milliseconds(1));
            machine.out8(0x378, 0xC0);
          }
        },
        rate);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(le32(b, 24), rate);          // sample rate
    EXPECT_EQ(le32(b, 28), rate * 4);      // bytes a second
    const std::uint32_t frames = le32(b, 40) / 4;
    // rate / 500 allows two milliseconds either way: 44 frames at 22050 Hz and 96 at 48000 Hz.
    EXPECT_NEAR(frames, rate, rate / 500);  // one second of sound
    // Offset 44 + 4 * frame is that frame's left sample. Twenty frames before the half-second step
    // it is 0, and twenty after it is 64 * 256.
    EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44 + 4 * (rate / 2 - 20))), 0);
    EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44 + 4 * (rate / 2 + 20))), 64 * 256);
  }
}

TEST(AudioConnection, WavHoldsTheRunAtTheHostRateUpToTheLastStreamedSample) {
  auto b = recordWav([](Machine& machine) {
    machine.advanceBy(milliseconds(500));
    machine.out8(0x378, 0xC0);  // a step half-way through the first second
    while (machine.now() < seconds(1)) {
      machine.advanceBy(milliseconds(1));
      machine.out8(0x378, 0xC0);  // streamed, though the level stays
    }
    machine.advanceBy(seconds(2));  // waiting for a key: nothing streams
  });
  ASSERT_GE(b.size(), 44u);
  const std::uint32_t frames = le32(b, 40) / 4;
  // The data size in the header matches the bytes actually present in the file.
  EXPECT_EQ(b.size(), 44u + frames * 4u);
  EXPECT_NEAR(frames, 44100, 50);  // the last write lands within a millisecond after 1 s
  // The first frame comes before any write, so it is at level 0.
  EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44)), 0);
  EXPECT_EQ(static_cast<std::int16_t>(le16(b, 44 + 4 * (44100 / 2 + 10))), 64 * 256);
}

TEST(AudioConnection, WithoutStreamingTheWavEndsAtTheLastChange) {
  auto b = recordWav([](Machine& machine) {
    machine.advanceBy(milliseconds(300));
    machine.out8(0x378, 0x90);
    machine.advanceBy(milliseconds(200));
    machine.out8(0x378, 0x80);
    machine.advanceBy(seconds(3));
  });
  // The return to rest at 500 ms is the last change, so about 22050 frames are kept and the three
  // idle seconds are not.
  EXPECT_NEAR(le32(b, 40) / 4, 44100 / 2, 2);
}

TEST(AudioConnection, NoneAndAutoInTheFastClockGoNowhere) {
  for (const char* sound : {"none", "auto"}) {
    Settings settings;
    settings.sound = sound;
    settings.clock = ClockMode::fast;
    Machine machine(settings);
    installSoundHardware(machine, IrqLine{});
    auto connection = host::AudioConnection::connect(machine, nullptr);
    EXPECT_EQ(connection->destination(), host::AudioConnection::Destination::nowhere) << sound;
    machine.out8(0x378, 0xC0);
    machine.advanceBy(seconds(1));
    // With the sound going nowhere, the DAC's track holds no pending changes after a second.
    EXPECT_EQ(machine.find<SoundTimeline>()->sources()[machine.find<ParallelDac>()->source()].level.pendingCount(), 0u);
  }
}

}  // namespace
}  // namespace pc
