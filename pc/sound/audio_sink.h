// Where the machine's rendered sound goes: the host's sound device or a file.
#pragma once

#include <cstdint>
#include <span>

#include "pc/sound/box_renderer.h"

namespace pc {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual std::uint32_t rateHz() const = 0;
  // Takes the next frames in order. A sink that plays in real time may block here until it has
  // room: that is what paces the machine against the sound device.
  virtual void write(std::span<const StereoFrame> frames) = 0;
};

}  // namespace pc
