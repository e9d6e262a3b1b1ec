// Builds and connects the sound devices of the virtual PC.
#include "pc/devices/sound/sound_hardware.h"

#include <memory>

#include "pc/devices/pic.h"
#include "pc/devices/pit.h"

namespace pc {

// Any kind other than the two named falls through to 0x0302. That includes none, but
// installSoundHardware returns before asking for none.
std::uint16_t defaultDspVersion(SoundCardKind kind) {
  switch (kind) {
    case SoundCardKind::soundBlaster20:
      return 0x0201;
    case SoundCardKind::soundBlaster16:
      return 0x0405;
    default:
      return 0x0302;
  }
}

// The timeline is created first because the output and every sound source are built on it. The
// SoundHardware pointers refer to components that machine.add took ownership of, so they stay
// valid while the machine holds them.
SoundHardware installSoundHardware(Machine& machine, IrqLine irq) {
  const Settings& settings = machine.settings();
  SoundHardware hw;
  hw.timeline = &machine.add(std::make_unique<SoundTimeline>(machine));
  hw.output = &machine.add(std::make_unique<SoundOutput>(machine, *hw.timeline));
  hw.dma = &machine.add(std::make_unique<DmaController>(machine));
  SoundTimeline& timeline = *hw.timeline;
  // On every DMA access the hook brings the timeline up to machine.now(). The lambda keeps
  // references to the machine and to the timeline the machine owns.
  hw.dma->setAccessHook([&machine, &timeline] { timeline.sync(machine.now()); });

  // The OPL2, speaker and parallel DAC are installed whatever card the settings name. With no card
  // they still exist and hw.speaker is never null.
  hw.opl = &machine.add(std::make_unique<Opl2>(machine, timeline));
  hw.speaker = &machine.add(std::make_unique<PcSpeaker>(machine, timeline));
  hw.dac = &machine.add(std::make_unique<ParallelDac>(machine, timeline));

  // With no card, mixer and dsp stay null and nothing claims the card's base ports.
  if (settings.soundCard == SoundCardKind::none) return hw;
  const std::uint16_t base = settings.soundBlasterBase;
  // A Sound Blaster 2.0 gets no mixer, so hw.mixer stays null. The DSP below is handed that null.
  if (settings.soundCard != SoundCardKind::soundBlaster20) {
    hw.mixer = &machine.add(std::make_unique<SoundBlasterMixer>(machine, timeline, base));
  }
  DspConfig config;
  config.base = base;
  config.dma8 = settings.soundBlasterDma;
  // A configured version of 0 means the card's default. For example, soundBlaster16 with 0 gives
  // 0x0405.
  config.version = settings.dspVersion != 0 ? settings.dspVersion : defaultDspVersion(settings.soundCard);
  hw.dsp = &machine.add(std::make_unique<SoundBlasterDsp>(machine, timeline, *hw.dma, hw.mixer, config, std::move(irq)));
  // The OPL2 also answers at base + 8. For example, base 0x220 gives 0x228; the cast keeps the sum
  // in 16 bits.
  hw.opl->addPortAlias(static_cast<std::uint16_t>(base + 8));
  // Both DSP channels feed the mixer's voice input and the OPL2 feeds its FM input, only when a
  // mixer exists.
  if (hw.mixer) {
    hw.mixer->connect(hw.dsp->leftSource(), SoundBlasterMixer::Input::voice);
    hw.mixer->connect(hw.dsp->rightSource(), SoundBlasterMixer::Input::voice);
    hw.mixer->connect(hw.opl->source(), SoundBlasterMixer::Input::fm);
  }
  return hw;
}

}  // namespace pc

namespace pc {

namespace {

// Timer channel 2 as the speaker sees it: its output, its next edge and its gate, with the
// timer telling the speaker around every change of the channel.
class PitSpeakerLink final : public Component, public SpeakerTimer, public PitChannel2Listener {
 public:
  // Registering `this` with both ends is why copying is deleted. The destructor clears both
  // registrations so neither side keeps a pointer to a destroyed link.
  PitSpeakerLink(Pit& pit, PcSpeaker& speaker) : pit_(pit), speaker_(speaker) {
    pit_.setChannel2Listener(this);
    speaker_.connectTimer(this);
  }
  ~PitSpeakerLink() override {
    pit_.setChannel2Listener(nullptr);
    speaker_.connectTimer(nullptr);
  }
  PitSpeakerLink(const PitSpeakerLink&) = delete;
  PitSpeakerLink& operator=(const PitSpeakerLink&) = delete;

  // Each query and gate change is forwarded to timer channel 2.
  bool output(Ticks at) const override { return pit_.output(2, at); }
  Ticks nextOutputChange(Ticks after) const override { return pit_.nextOutputChange(2, after); }
  void setGate(bool high) override { pit_.setGate(2, high); }
  void channel2Changing(Ticks now) override { speaker_.timerChanging(now); }
  void channel2Changed(Ticks now) override { speaker_.timerChanged(now); }

 private:
  Pit& pit_;
  PcSpeaker& speaker_;
};

}  // namespace

// The IRQ number is read once here and captured by value, so later settings changes do not move
// it. `pic` is captured by reference and must outlive the card.
void installSoundHardware(Machine& machine, Pic& pic, Pit& pit) {
  IrqLine irq;
  const int line = machine.settings().soundBlasterIrq;
  irq.raise = [&pic, line] { pic.raise(line); };
  irq.lower = [&pic, line] { pic.lower(line); };
  SoundHardware hw = installSoundHardware(machine, std::move(irq));
  // hw.speaker is always set, because the speaker is installed before the no-card return.
  machine.add(std::make_unique<PitSpeakerLink>(pit, *hw.speaker));
}

}  // namespace pc
