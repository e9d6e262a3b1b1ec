// The card access the player and the resident mixer share: the port scan (and a fixed base,
// the only one tried), the version query and the mixer, Pro and 16-bit-card checks on every
// card kind the machine offers.
#include "soundblaster/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/devices/sound/sound_hardware.h"
#include "pc/machine.h"

namespace soundblaster {
namespace {

// A machine with the sound hardware of its settings and a record of its port accesses.
struct CardRig {
  explicit CardRig(pc::Settings settings) : machine(std::move(settings)) { hardware = pc::installSoundHardware(machine, pc::IrqLine{}); }
  void record() { machine.ports().attachRecorder(&recorder); }
  pc::PortRecorder recorder;  // first: it outlives every port access of the members below
  pc::Machine machine;
  pc::SoundHardware hardware;
};

std::vector<std::pair<std::uint16_t, std::uint8_t>> writes(const pc::PortRecorder& r, std::initializer_list<std::uint16_t> ports) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
  for (const auto& a : r.accesses())
    if (a.write && std::find(ports.begin(), ports.end(), a.port) != ports.end()) out.emplace_back(a.port, a.value);
  return out;
}

TEST(Card, ScanFindsTheCardAtItsBaseAndAFixedBaseIsTheOnlyOneTried) {
  pc::Settings settings;
  settings.soundBlasterBase = 0x240;
  CardRig rig(settings);
  Card card(rig.machine);
  rig.record();
  EXPECT_TRUE(card.detect());
  EXPECT_EQ(card.baseSetting(), 0x240);
  const auto resets = writes(rig.recorder, {0x216, 0x226, 0x236, 0x246, 0x256});
  EXPECT_EQ(resets, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                        {0x216, 1}, {0x216, 0}, {0x226, 1}, {0x226, 0}, {0x236, 1}, {0x236, 0}, {0x246, 1}, {0x246, 0}}));

  Card fixed(rig.machine);
  fixed.setBaseSetting(0x220);
  rig.recorder.clear();
  EXPECT_FALSE(fixed.detect());
  EXPECT_EQ(writes(rig.recorder, {0x216, 0x226, 0x236, 0x246}), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x226, 1}, {0x226, 0}}));
}

struct CardKindCase {
  pc::SoundCardKind kind;
  bool pro;
  bool sixteenBit;
  std::uint16_t version;
};

class CardChecks : public ::testing::TestWithParam<CardKindCase> {};

TEST_P(CardChecks, VersionMixerAndProChecks) {
  pc::Settings settings;
  settings.soundCard = GetParam().kind;
  CardRig rig(settings);
  Card card(rig.machine);
  card.init();
  EXPECT_EQ(card.version(), GetParam().version);
  EXPECT_EQ(card.mixerCheck(), GetParam().kind == pc::SoundCardKind::soundBlasterPro || GetParam().kind == pc::SoundCardKind::soundBlaster16);
  EXPECT_EQ(card.proCheck(), GetParam().pro);
  EXPECT_EQ(card.sixteenBitCardCheck(), GetParam().sixteenBit);
  if (rig.hardware.mixer) {
    EXPECT_EQ(rig.hardware.mixer->reg(0x22), 0xFF);  // the old value is put back
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CardChecks,
                         ::testing::Values(CardKindCase{pc::SoundCardKind::soundBlasterPro, true, false, 0x0302},
                                           CardKindCase{pc::SoundCardKind::soundBlaster20, false, false, 0x0201},
                                           CardKindCase{pc::SoundCardKind::soundBlaster16, false, true, 0x0405},
                                           CardKindCase{pc::SoundCardKind::none, false, false, 0x0000}));

}  // namespace
}  // namespace soundblaster
