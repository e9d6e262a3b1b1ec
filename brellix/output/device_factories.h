// One factory per output device, each defined in the device's own file. To add or replace a
// device: implement an OutputDevice subclass in its own file, give it a factory here, and put
// the factory at its number in kDeviceFactories (device_table.cpp).
#pragma once

#include <memory>

#include "brellix/output/output_device.h"

namespace brellix {

class RawFileDevice;

std::unique_ptr<OutputDevice> makePcSpeakerDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeAdlibDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeCovoxMonoDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeCovoxStereoDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeSoundBlasterDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeSoundBlasterProDevice(OutputServices& services);
std::unique_ptr<OutputDevice> makeCovoxSoundBlasterDevice(OutputServices& services);
std::unique_ptr<RawFileDevice> makeRawFileDevice(OutputServices& services);

// The composite names, built from their literal parts.
inline constexpr const char* kCovox = "Covox";
inline constexpr const char* kSoundBlaster = "SoundBlaster";

}  // namespace brellix
