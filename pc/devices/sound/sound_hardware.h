// Puts the sound hardware of the virtual PC on a machine: the DMA controllers, the Sound
// Blaster (DSP and, on a Pro or 16-bit card, the mixer chip) as the settings describe it, the
// OPL2, the PC speaker and the parallel-port DAC, all writing into one sound timeline.
#pragma once

#include "pc/devices/sound/dma_controller.h"
#include "pc/devices/sound/opl2.h"
#include "pc/devices/sound/parallel_dac.h"
#include "pc/devices/sound/pc_speaker.h"
#include "pc/devices/sound/sound_blaster_dsp.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/machine.h"
#include "pc/sound/sound_output.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

// What was installed; the card's parts are null when the settings say there is no card (its
// ports then read 0xFF like any empty port) and the mixer is null on a Sound Blaster 2.0.
struct SoundHardware {
  SoundTimeline* timeline = nullptr;
  SoundOutput* output = nullptr;
  DmaController* dma = nullptr;
  SoundBlasterMixer* mixer = nullptr;
  SoundBlasterDsp* dsp = nullptr;
  Opl2* opl = nullptr;
  PcSpeaker* speaker = nullptr;
  ParallelDac* dac = nullptr;
};

// The DSP version a card kind answers with unless the settings name one.
std::uint16_t defaultDspVersion(SoundCardKind kind);

// Installs everything; the card raises its interrupt through `irq`.
SoundHardware installSoundHardware(Machine& machine, IrqLine irq);

class Pic;
class Pit;

// Installs the machine's sound hardware as its settings ask: the card raises its IRQ line on
// `pic`, and the speaker listens to channel 2 of `pit`.
void installSoundHardware(Machine& machine, Pic& pic, Pit& pit);

}  // namespace pc
