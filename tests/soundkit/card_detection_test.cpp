// KitInit finds the card by probing ports, whatever the machine is set to, fills the card
// record, and leaves the interrupt controller and the mixer as it found them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit_machine.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "soundkit/sound_kit.h"

namespace soundkit::testing {
namespace {

// One row of the parameterised detection test: the machine's card settings, the result KitInit
// must return, and the card record fields expected on success. A dmaChannel of 0xFF means the
// channel from the settings is expected; the 16-bit card's row names channel 5 and two sample
// bytes instead.
struct DetectionCase {
  const char* label;
  CardSettings settings;
  std::int16_t result;
  std::uint8_t id;
  std::uint16_t version;
  const char* name;
  std::uint8_t stereo;
  std::uint8_t mixer;
  std::uint8_t dmaChannel = 0xFF;  // 0xFF: the card's byte channel
  std::uint8_t sampleBytes = 1;
};

class Detection : public ::testing::TestWithParam<DetectionCase> {};

// The record starts zeroed and kDetect is passed, so every field checked below comes from what
// KitInit learned at the ports.
TEST_P(Detection, FillsTheCardRecordFromWhatThePortsAnswer) {
  const DetectionCase& c = GetParam();
  KitMachine pc(c.settings);
  SoundKit kit(pc.machine);
  CardRecord card{};
  ASSERT_EQ(kit.KitInit(card, 22000, 2048, option::kDetect | option::kSixteenBitMixing), c.result);
  // Rows that expect kNoCard carry zero placeholders in the other fields, and those fields are
  // never compared.
  if (c.result != result::kOk) return;
  EXPECT_EQ(card.id, c.id);
  EXPECT_EQ(card.version, c.version);
  EXPECT_STREQ(card.name, c.name);
  EXPECT_EQ(card.ioPort, c.settings.base);
  EXPECT_EQ(card.irq, c.settings.irq);
  EXPECT_EQ(card.dmaChannel, c.dmaChannel == 0xFF ? c.settings.dma : c.dmaChannel);
  EXPECT_EQ(card.stereo, c.stereo);
  EXPECT_EQ(card.mixer, c.mixer);
  EXPECT_EQ(card.sampleBytes, c.sampleBytes);
  // Only the order of the rate range is checked, not its end values.
  EXPECT_LT(card.lowestRateHz, card.highestRateHz);
}

// The lambda turns each row's label into the test's name. The 0x260 row expects kNoCard, so
// KitInit does not search that base, while 0x220 and 0x240 are both found. The old-DSP row keeps
// the mixer flag but gets the plain card's id and name.
INSTANTIATE_TEST_SUITE_P(
    Cards, Detection,
    ::testing::Values(
        DetectionCase{"Pro", {pc::SoundCardKind::soundBlasterPro, 0x220, 7, 1, 0}, 0, card::kSoundBlasterPro, 0x0302, "Sound Blaster Pro", 1, 1},
        DetectionCase{"ProElsewhere", {pc::SoundCardKind::soundBlasterPro, 0x240, 5, 3, 0}, 0, card::kSoundBlasterPro, 0x0302, "Sound Blaster Pro", 1, 1},
        DetectionCase{"Sb20", {pc::SoundCardKind::soundBlaster20, 0x220, 10, 0, 0}, 0, card::kSoundBlaster, 0x0201, "Sound Blaster", 0, 0},
        DetectionCase{"Sb16", {pc::SoundCardKind::soundBlaster16, 0x220, 5, 1, 0}, 0, card::kSoundBlaster16Asp, 0x0405, "Sound Blaster 16", 1, 1, 5, 2},  // 16-bit samples on the word channel
        // Below DSP 3.00 a card with a mixer chip is no Pro.
        DetectionCase{"ProWithOldDsp", {pc::SoundCardKind::soundBlasterPro, 0x220, 7, 1, 0x0201}, 0, card::kSoundBlaster, 0x0201, "Sound Blaster", 0, 1},
        DetectionCase{"NotAtTheKitsPorts", {pc::SoundCardKind::soundBlasterPro, 0x260, 7, 1, 0}, result::kNoCard, 0, 0, "", 0, 0},
        DetectionCase{"NoCard", {pc::SoundCardKind::none, 0x220, 7, 1, 0}, result::kNoCard, 0, 0, "", 0, 0}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.label); });

// Options are 0 here, so the id placed in the record before KitInit names the card to look for.
// KitInit returns kNoCard when the hardware cannot be that card, for example a Pro id on a card
// with no mixer.
TEST(DetectionByName, TheIdNamesTheCardAndAProNeedsDsp300AndAMixer) {
  struct Case {
    pc::SoundCardKind kind;
    std::uint8_t id;
    std::int16_t result;
  };
  const Case cases[] = {
      {pc::SoundCardKind::soundBlasterPro, card::kSoundBlasterPro, result::kOk},
      {pc::SoundCardKind::soundBlaster16, card::kSoundBlasterPro, result::kOk},  // the 16-bit card has the Pro's mixer
      {pc::SoundCardKind::soundBlaster20, card::kSoundBlasterPro, result::kNoCard},
      {pc::SoundCardKind::soundBlasterPro, card::kSoundBlaster16Asp, result::kNoCard},
      {pc::SoundCardKind::soundBlaster20, card::kSoundBlaster, result::kOk},
      {pc::SoundCardKind::soundBlasterPro, card::kProAudioSpectrum, result::kNoCard},
      {pc::SoundCardKind::soundBlasterPro, card::kAria, result::kNoCard},
  };
  for (const Case& c : cases) {
    KitMachine pc({c.kind, 0x240, 7, 1, 0});
    SoundKit kit(pc.machine);
    CardRecord card{};
    card.id = c.id;
    // The loop has no per-row test names, so the message names the failing row.
    EXPECT_EQ(kit.KitInit(card, 22000, 2048, 0), c.result) << "card kind " << static_cast<int>(c.kind) << " id " << int{c.id};
    if (c.result == result::kOk) {
      EXPECT_EQ(card.id, c.id);
      // The base is 0x240, so a search by name also covers that port.
      EXPECT_EQ(card.ioPort, 0x240);
    }
  }
}

// This is the default Pro, which reports stereo 1 in the parameterised cases; only kMono makes the
// flag 0.
TEST(DetectionByName, MonoOptionClearsTheStereoFlag) {
  KitMachine pc;
  SoundKit kit(pc.machine);
  CardRecord card{};
  ASSERT_EQ(kit.KitInit(card, 22000, 2048, option::kDetect | option::kMono), result::kOk);
  EXPECT_EQ(card.stereo, 0);
}

// Odd masks and a master level are set before KitInit, so any restore step that writes fixed
// values instead of saved ones would show. Port 0x224 selects the mixer register and 0x225 writes
// it. The expected level is read back from the mixer, not taken as the written 0x95.
TEST(DetectionSideEffects, InterruptMasksAndMixerLevelsStayAsTheyWere) {
  KitMachine pc;
  pc.machine.out8(0x21, 0x5A);
  pc.machine.out8(0xA1, 0xC3);
  auto* mixer = pc.machine.find<pc::SoundBlasterMixer>();
  pc.machine.out8(0x224, pc::SoundBlasterMixer::kMaster);
  pc.machine.out8(0x225, 0x95);
  const std::uint8_t master = mixer->reg(pc::SoundBlasterMixer::kMaster);
  SoundKit kit(pc.machine);
  CardRecord card{};
  ASSERT_EQ(kit.KitInit(card, 22000, 2048, option::kDetect), result::kOk);
  EXPECT_EQ(pc.machine.in8(0x21), 0x5A);
  EXPECT_EQ(pc.machine.in8(0xA1), 0xC3);
  EXPECT_EQ(mixer->reg(pc::SoundBlasterMixer::kMaster), master);
}

}  // namespace
}  // namespace soundkit::testing
