// Builds and connects the sound devices of the virtual PC.
#include "pc/devices/sound/sound_hardware.h"

#include <memory>

namespace pc {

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

SoundHardware installSoundHardware(Machine& machine, IrqLine irq) {
  const Settings& settings = machine.settings();
  SoundHardware hw;
  hw.timeline = &machine.add(std::make_unique<SoundTimeline>(machine));
  hw.output = &machine.add(std::make_unique<SoundOutput>(machine, *hw.timeline));
  hw.dma = &machine.add(std::make_unique<DmaController>(machine));
  SoundTimeline& timeline = *hw.timeline;
  hw.dma->setAccessHook([&machine, &timeline] { timeline.sync(machine.now()); });

  hw.opl = &machine.add(std::make_unique<Opl2>(machine, timeline));
  hw.speaker = &machine.add(std::make_unique<PcSpeaker>(machine, timeline));
  hw.dac = &machine.add(std::make_unique<ParallelDac>(machine, timeline));

  if (settings.soundCard == SoundCardKind::none) return hw;
  const std::uint16_t base = settings.soundBlasterBase;
  if (settings.soundCard != SoundCardKind::soundBlaster20) {
    hw.mixer = &machine.add(std::make_unique<SoundBlasterMixer>(machine, timeline, base));
  }
  DspConfig config;
  config.base = base;
  config.dma8 = settings.soundBlasterDma;
  config.version = settings.dspVersion != 0 ? settings.dspVersion : defaultDspVersion(settings.soundCard);
  hw.dsp = &machine.add(std::make_unique<SoundBlasterDsp>(machine, timeline, *hw.dma, hw.mixer, config, std::move(irq)));
  hw.opl->addPortAlias(static_cast<std::uint16_t>(base + 8));
  if (hw.mixer) {
    hw.mixer->connect(hw.dsp->leftSource(), SoundBlasterMixer::Input::voice);
    hw.mixer->connect(hw.dsp->rightSource(), SoundBlasterMixer::Input::voice);
    hw.mixer->connect(hw.opl->source(), SoundBlasterMixer::Input::fm);
  }
  return hw;
}

}  // namespace pc

namespace pc {

void installSoundHardware(Machine& machine) { installSoundHardware(machine, IrqLine{}); }

}  // namespace pc
