// The parallel-port DAC: each data write sets the level at its exact time.
#include "pc/devices/sound/parallel_dac.h"

namespace pc {

ParallelDac::ParallelDac(Machine& machine, SoundTimeline& timeline)
    : machine_(machine), timeline_(timeline), source_(timeline.addSource(SoundSourceOptions{"Parallel-port DAC"})) {
  // Claims the data, status and control ports, 0x378 through 0x37A.
  claim_ = machine.ports().claim(kDataPort, 3, *this);
}

std::uint8_t ParallelDac::readPort(std::uint16_t port) {
  switch (port) {
    case kDataPort:
      return data_;
    case kStatusPort:
      return kIdleStatus;
    default:
      // The control port reads back its five stored bits with the top three set.
      return static_cast<std::uint8_t>(control_ | 0xE0);
  }
}

void ParallelDac::writePort(std::uint16_t port, std::uint8_t value) {
  if (port == kDataPort) {
    data_ = value;
    timeline_.noteFeed(machine_.now());
    // The level is centred on 128: 128 gives 0, 255 gives 32512 and 0 gives -32768.
    timeline_.setLevel(source_, machine_.now(), (static_cast<std::int32_t>(value) - 128) * 256);
  } else if (port == kControlPort) {
    control_ = value & 0x1F;
  }
}

}  // namespace pc
