// Option words.
#include "brellix/program_settings.h"

#include "console/number_text.h"

namespace brellix {

void applyOption(std::string_view word, ProgramSettings& settings, PlayerSettings& player) {
  if (word.size() < 2) return;  // a lone '-' or '/': no letter, nothing to do
  // The number is parsed for every option, even those that take none, and the casts keep only the
  // low bits. For example, -f70000 gives 70000 - 65536 = 4464 Hz.
  const std::int32_t number = console::textToNumber(console::tailFrom(word, 3)).value;
  switch (word[1]) {
    case 'd':
      settings.deviceNumber = static_cast<std::int16_t>(number);
      break;
    case 'f':
      settings.mixRate = static_cast<std::uint16_t>(number);
      break;
    case 'm':
      player.monoMode = true;
      break;
    case 's':
      player.spatialMode = true;
      break;
    case 'v':
      settings.masterVolume = static_cast<std::uint8_t>(number);
      break;
    // Unknown letters, upper-case ones included, change nothing.
    default:
      break;
  }
}

}  // namespace brellix
