// KitPlay on the virtual cards: the DMA transfer the kit sets up on each card, what reaches the
// DSP, the card's interrupt refilling the buffer while the program does other work, the
// watchdog after a DSP reset behind the kit's back, the closing calls, and the song's sound
// in a WAV capture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "host/audio/audio_connection.h"
#include "kit_machine.h"
#include "pc/devices/sound/dma_controller.h"
#include "pc/devices/sound/sound_blaster_dsp.h"
#include "record_builder.h"
#include "soundkit/kit_state.h"
#include "soundkit/sound_kit.h"

namespace soundkit::testing {
namespace {

using namespace soundkit::code;

// A square wave of period 32 bytes between two levels: audible, and it never settles.
std::vector<std::uint8_t> square(std::uint8_t low, std::uint8_t high, std::size_t length = 3200) {
  std::vector<std::uint8_t> v(length);
  for (std::size_t i = 0; i < length; ++i) v[i] = (i / 16) % 2 ? high : low;
  return v;
}

struct Playback {
  explicit Playback(CardSettings card = {}) : pc(card) {
    if (auto* dma = pc.machine.find<pc::DmaController>())
      dma->setTransferObserver([this](int channel, std::uint16_t value) {
        if (channel >= 4) words.push_back(static_cast<std::int16_t>(value));
        else bytes.push_back(static_cast<std::uint8_t>(value));
      });
  }
  CardRecord init(std::uint8_t options = option::kDetect | option::kSixteenBitMixing, std::uint16_t rate = 22000, std::uint16_t buffer = 2048) {
    CardRecord card{};
    EXPECT_EQ(kit.KitInit(card, rate, buffer, options), result::kOk);
    return card;
  }
  void startSong(ModuleRecord* module, std::uint16_t loop = 0) {
    EXPECT_EQ(kit.KitOpenChannels(module->channelCount), 0);
    EXPECT_EQ(kit.KitStartOutput(), 0);
    kit.KitPlay(module, loop);
  }
  // Runs the machine as a program's main loop would, a millisecond at a time.
  void run(double seconds) {
    const pc::Ticks end = pc.machine.now() + static_cast<pc::Ticks>(seconds * pc::kTicksPerSecond);
    while (pc.machine.now() < end) pc.machine.advanceBy(pc::milliseconds(1));
  }
  pc::SoundBlasterDsp& dsp() { return *pc.machine.find<pc::SoundBlasterDsp>(); }

  // Declared first: the kit's closing steps still move DMA units that the observer records.
  std::vector<std::uint8_t> bytes;
  std::vector<std::int16_t> words;
  KitMachine pc;
  SoundKit kit{pc.machine};
};

// Channel 0 (panned left) plays a high level, channel 1 (right) nothing.
ModuleRecord* leftOnlySong(RecordBuilder& song) {
  const int hi = song.levelInstrument(0xC0);
  song.position({song.track({ev(0, kSetInstrument, static_cast<std::uint8_t>(hi)), ev(0, 60, 64)})});
  return song.build();
}

TEST(KitPlayback, ProPlaysStereoInHighSpeedAutoInitBlocks) {
  Playback p;
  p.init();
  RecordBuilder song;
  p.startSong(leftOnlySong(song));
  p.run(1.0);
  EXPECT_TRUE(p.dsp().highSpeed());
  EXPECT_EQ(p.kit.state().output().rateHz(), 21739u);
  EXPECT_NEAR(static_cast<double>(p.bytes.size()), 2 * 21739.0, 1100.0);
  EXPECT_GT(p.kit.state().output().interrupts(), 30u);  // 1024-byte blocks, refilled from the card's interrupt
  // Left bytes carry the level, right bytes are silence.
  const std::size_t from = p.bytes.size() / 2 & ~std::size_t{1};
  for (std::size_t i = from; i < from + 200; i += 2) {
    EXPECT_GT(p.bytes[i], 0x90);
    EXPECT_EQ(p.bytes[i + 1], 0x80);
  }
}

TEST(KitPlayback, Sb20PlaysMonoAndSb16PlaysStereoAtTheExactRate) {
  {
    Playback p({pc::SoundCardKind::soundBlaster20, 0x220, 5, 3, 0});
    p.init();
    RecordBuilder song;
    p.startSong(leftOnlySong(song));
    p.run(1.0);
    EXPECT_FALSE(p.dsp().highSpeed());
    EXPECT_EQ(p.kit.state().output().rateHz(), 22222u);
    EXPECT_NEAR(static_cast<double>(p.bytes.size()), 22222.0, 1100.0);
    const std::uint8_t level = p.bytes[p.bytes.size() / 2];
    EXPECT_GT(level, 0x88);  // the left channel, mixed down
    EXPECT_EQ(p.bytes[p.bytes.size() / 2 + 1], level);
  }
  {
    // A DSP 1.x has no auto-initialised blocks: each block is started again from its interrupt.
    Playback p({pc::SoundCardKind::soundBlaster20, 0x220, 7, 1, 0x0105});
    p.init();
    RecordBuilder song;
    p.startSong(leftOnlySong(song));
    p.run(1.0);
    EXPECT_NEAR(static_cast<double>(p.bytes.size()), 22222.0, 1100.0);
    EXPECT_NEAR(p.kit.state().output().interrupts(), 22222.0 / 1024, 1.5);  // 1024-byte blocks
    EXPECT_EQ(p.kit.state().output().restarts(), 0u);
  }
  {
    Playback p({pc::SoundCardKind::soundBlaster16, 0x240, 10, 0, 0});
    p.init();
    RecordBuilder song;
    p.startSong(leftOnlySong(song));
    p.run(1.0);
    EXPECT_EQ(p.kit.state().output().rateHz(), 22000u);
    // 16-bit signed samples on the word channel.
    EXPECT_NEAR(static_cast<double>(p.words.size()), 44000.0, 1100.0);
    const std::size_t i = p.words.size() / 2 & ~std::size_t{1};
    EXPECT_GT(p.words[i], 4000);
    EXPECT_EQ(p.words[i + 1], 0);
  }
}

TEST(KitPlayback, RestartsTheTransferAfterADspResetBehindItsBack) {
  Playback p;
  p.init();
  RecordBuilder song;
  p.startSong(leftOnlySong(song));
  p.run(0.5);
  // Another program resets the DSP (as a mixer's port scan does).
  p.pc.machine.out8(0x226, 1);
  p.pc.machine.out8(0x226, 0);
  p.run(0.02);
  EXPECT_FALSE(p.dsp().playing());
  p.run(0.3);
  EXPECT_GE(p.kit.state().output().restarts(), 1u);
  EXPECT_TRUE(p.dsp().playing());
  const std::size_t before = p.bytes.size();
  p.run(0.5);
  EXPECT_NEAR(static_cast<double>(p.bytes.size() - before), 21739.0, 1100.0);
  EXPECT_GT(p.bytes.back() | p.bytes[p.bytes.size() - 2], 0x90);
}

TEST(KitPlayback, ClosingCallsStopTheCardAndGiveTheInterruptBack) {
  Playback p;
  const pc::FarPtr irqVector = p.pc.machine.vector(0x0F);
  const std::uint8_t mask = p.pc.machine.in8(0x21);
  p.init();
  RecordBuilder song;
  p.startSong(leftOnlySong(song));
  p.run(0.2);
  EXPECT_NE(p.pc.machine.vector(0x0F), irqVector);
  p.kit.KitStop();
  p.kit.KitRemoveTimer();
  p.kit.KitCloseOutput();
  p.kit.KitClosePlayer();
  EXPECT_FALSE(p.dsp().playing());
  EXPECT_EQ(p.pc.machine.vector(0x0F), irqVector);
  EXPECT_EQ(p.pc.machine.in8(0x21), mask);
  EXPECT_TRUE(p.pc.machine.find<pc::DmaController>()->masked(1));
  const std::size_t count = p.bytes.size();
  p.run(0.2);
  EXPECT_EQ(p.bytes.size(), count);
}

TEST(KitPlayback, TheTransferHaltsAfterTheMusicEndsAndKitPlayStartsItAgain) {
  Playback p;
  p.init();
  RecordBuilder song(4, 1);
  const int hi = song.levelInstrument(0xC0);
  song.position({song.track({ev(0, kSetInstrument, static_cast<std::uint8_t>(hi)), ev(0, 60, 64), ev(0, kPatternBreak, 0)})});
  p.startSong(song.build());
  p.run(0.5);
  EXPECT_TRUE(p.kit.state().output().halted());
  EXPECT_FALSE(p.dsp().playing());
  EXPECT_EQ(p.kit.state().output().restarts(), 0u);  // the watchdog leaves a halted transfer alone
  p.kit.KitPlay(song.build(), 0);
  p.run(0.01);
  EXPECT_TRUE(p.dsp().playing());
}

TEST(KitPlayback, AProgramStartedMeanwhileThatInitialisesItsOwnKitLeavesTheMusicPlaying) {
  Playback p;
  p.init();
  RecordBuilder song;
  p.startSong(leftOnlySong(song));
  p.run(0.3);
  const pc::FarPtr kitTimer = p.pc.machine.vector(8);
  // As KOSTRAND does from a shell: KitInit for a Pro, and no closing call.
  p.pc.runProgram("KOSTRAND", [](pc::Machine& m) {
    SoundKit own(m);
    CardRecord card{};
    card.id = card::kSoundBlasterPro;
    EXPECT_EQ(own.KitInit(card, 22000, 2048, 0), result::kOk);
    EXPECT_EQ(card.ioPort, 0x220);
    m.advanceBy(pc::milliseconds(200));
    return 0;
  });
  EXPECT_EQ(p.pc.machine.vector(8), kitTimer);
  const std::uint32_t ticks = pc::bios::tickCount(p.pc.machine);
  const std::size_t before = p.bytes.size();
  p.run(0.5);
  EXPECT_GE(p.kit.state().output().restarts(), 1u);
  EXPECT_TRUE(p.dsp().playing());
  EXPECT_NEAR(static_cast<double>(p.bytes.size() - before), 21739.0, 1500.0);
  EXPECT_NEAR(pc::bios::tickCount(p.pc.machine) - ticks, 9, 1);
}

TEST(KitPlayback, AProgramThatEndsWhilePlayingWithoutClosingCallsStopsTheCard) {
  KitMachine pc;
  const pc::FarPtr irqVector = pc.machine.vector(0x0F);
  const pc::FarPtr timerVector = pc.machine.vector(8);
  const std::uint8_t mask = pc.machine.in8(0x21);
  RecordBuilder song;
  ModuleRecord* module = leftOnlySong(song);
  auto kit = std::make_unique<SoundKit>(pc.machine);  // outlives the program, as a program object's member does
  pc.runProgram("PLAYER", [&](pc::Machine& m) {
    CardRecord card{};
    EXPECT_EQ(kit->KitInit(card, 22000, 2048, option::kDetect), result::kOk);
    kit->KitOpenChannels(4);
    EXPECT_EQ(kit->KitStartOutput(), 0);
    kit->KitPlay(module, 0);
    m.advanceBy(pc::milliseconds(300));
    return 0;
  });
  EXPECT_FALSE(pc.machine.find<pc::SoundBlasterDsp>()->playing());
  EXPECT_EQ(pc.machine.vector(0x0F), irqVector);
  EXPECT_EQ(pc.machine.vector(8), timerVector);
  EXPECT_EQ(pc.machine.in8(0x21), mask);
  pc.machine.advanceBy(pc::milliseconds(300));
  EXPECT_FALSE(pc.machine.find<pc::SoundBlasterDsp>()->playing());
}

TEST(KitPlayback, AMachineSwitchedOffDuringPlayTakesTheKitDownQuietly) {
  Playback p;
  p.init();
  RecordBuilder song;
  p.startSong(leftOnlySong(song));
  p.run(0.2);
  p.pc.machine.switchOff(143);
  EXPECT_THROW(p.run(0.1), pc::PowerOff);
  p.kit.KitClosePlayer();  // no port access any more: only the vectors go back
  EXPECT_EQ(p.pc.machine.vector(8), p.kit.state().timer().previous());
}

// The song's WAV capture through each card: its length, the side it sounds on, its pitch.
class KitWav : public ::testing::TestWithParam<pc::SoundCardKind> {};

TEST_P(KitWav, TheSongSoundsForItsRowsSpeedsAndTemposAtItsPitch) {
  const bool stereo = GetParam() != pc::SoundCardKind::soundBlaster20;
  const auto wav = std::filesystem::temp_directory_path() /
                   ("soundkit_song_" + std::to_string(::getpid()) + "_" + std::to_string(static_cast<int>(GetParam())) + ".wav");
  {
    CardSettings card;
    card.kind = GetParam();
    pc::Settings settings = kitSettings(card);
    settings.sound = "wav:" + wav.string();
    pc::Machine machine(settings);
    pc::installStandardPc(machine);
    pc::installDos(machine);
    auto audio = host::AudioConnection::connect(machine, nullptr);
    SoundKit kit(machine);
    CardRecord record{};
    ASSERT_EQ(kit.KitInit(record, 22000, 2048, option::kDetect | option::kSixteenBitMixing), 0);
    // Two positions: 64 rows at speed 6 and tempo 125 (50 ticks a second) last 7.68 s; the
    // second sets speed 3 at row 0 and breaks at row 31: 32 rows x 3 / 50 = 1.92 s.
    RecordBuilder song(4, 6, 125);
    const int tone = song.instrument(square(0x40, 0xC0), 8363, 64, 0, 3200);
    song.position({song.track({ev(0, kSetInstrument, static_cast<std::uint8_t>(tone)), ev(0, 60, 48)})});
    song.position({song.track({ev(0, kSetSpeed, 3), ev(31, kPatternBreak, 0)})});
    ASSERT_EQ(kit.KitOpenChannels(4), 0);
    ASSERT_EQ(kit.KitStartOutput(), 0);
    kit.KitPlay(song.build(), 0);
    while (machine.now() < 12 * pc::kTicksPerSecond) machine.advanceBy(pc::milliseconds(5));
    kit.KitClosePlayer();
  }
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(wav);
  ASSERT_GT(bytes.size(), 44u) << wav;
  const double seconds = static_cast<double>(bytes.size() - 44) / 4.0 / 44100.0;
  EXPECT_NEAR(seconds, 7.68 + 1.92, 0.15);
  // Sound on the left throughout; the right stays quiet in stereo and carries the same in mono.
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data() + 44);
  const std::size_t frames = (bytes.size() - 44) / 4;
  for (double at : {0.5, 4.0, 9.0}) {
    const auto first = static_cast<std::size_t>(at * 44100);
    double left = 0, right = 0;
    for (std::size_t f = first; f < first + 4410 && f < frames; ++f) {
      left += std::abs(samples[2 * f]);
      right += std::abs(samples[2 * f + 1]);
    }
    EXPECT_GT(left / 4410, 1000.0) << "at " << at << " s";
    if (stereo) EXPECT_LT(right / 4410, 50.0) << "at " << at << " s";
    else EXPECT_NEAR(right, left, left * 0.01) << "at " << at << " s";
  }
  // Note 60 plays the sample at its rate: 8363 / 32 bytes a period = 261.3 Hz.
  int crossings = 0;
  for (std::size_t f = 44100 + 1; f < 2 * 44100; ++f) crossings += (samples[2 * f] >= 0) != (samples[2 * f - 2] >= 0);
  EXPECT_NEAR(crossings / 2.0, 8363.0 / 32.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, KitWav,
                         ::testing::Values(pc::SoundCardKind::soundBlasterPro, pc::SoundCardKind::soundBlaster20,
                                           pc::SoundCardKind::soundBlaster16));

}  // namespace
}  // namespace soundkit::testing
