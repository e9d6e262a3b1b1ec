// The mixer chip's registers kept in a small file between runs, as a card keeps its levels
// until the machine is switched off: read into the chip when the machine starts, written back
// at the end when they changed. The file is text:
//
//   PCSIM Sound Blaster Pro mixer state 1
//   04 ff
//   22 99
//   ...
//
// one kept register a line (index and value in hexadecimal). A file that is not such a file
// (damaged, or some other file the setting names) is ignored with one line on standard error
// and never written over.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/devices/sound/sound_blaster_mixer.h"

namespace host {

class MixerState {
 public:
  static constexpr std::string_view kSignature = "PCSIM Sound Blaster Pro mixer state 1";
  // Larger than any file this writes by far; a larger one is no state file.
  static constexpr std::size_t kLargestFile = 1024;

  // Reads `path` into the chip. A missing file is the first run: nothing happens. Problems
  // are reported on standard error as one line.
  MixerState(pc::SoundBlasterMixer& mixer, std::string path);
  // Writes the chip's kept registers to the file when they differ from what it held at start.
  // Returns false (and reports the reason as one line) when the file could not be written.
  bool save();

  // The registers as the file text holds them; nullopt and `problem` when it is no state file.
  static std::optional<std::array<std::uint8_t, 256>> parse(std::string_view text, std::string& problem);
  static std::string format(const pc::SoundBlasterMixer& mixer);

 private:
  pc::SoundBlasterMixer& mixer_;
  std::string path_;
  std::string atStart_;  // the kept registers as they were after loading, in the file's form
  bool foreign_ = false;  // the path names something else: left as it is
};

}  // namespace host
