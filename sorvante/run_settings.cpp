// Reading SORVANTE's parameters.
#include "sorvante/run_settings.h"

#include <algorithm>

#include "console/number_text.h"

namespace sorvante {

std::uint16_t optionNumber(const std::string& text) {
  console::NumberConversion number = console::textToNumber(text);
  // A malformed or missing number gives 0. Otherwise only the low 16 bits are kept, e.g. "70000"
  // gives 70000 & 0xFFFF = 4464.
  return number.ok() ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(number.value) & 0xFFFF) : 0;
}

RunSettings readParameters(const std::vector<std::string>& parameters) {
  RunSettings settings;
  for (const std::string& p : parameters) {
    // Any word not starting with '-' is a file name. The last one given wins, cut to 79
    // characters.
    if (p.empty() || p[0] != '-') {
      settings.moduleFile = p.substr(0, RunSettings::kMaxFileName);
      continue;
    }
    const std::string value = p.size() > 2 ? p.substr(2) : std::string();
    // Letters match only as given, so "-B" is ignored. A lone "-" switches on '\0' and is ignored
    // as well.
    switch (p.size() > 1 ? p[1] : '\0') {
      case 'b': settings.bufferBytes = optionNumber(value); break;
      case 'f': settings.mixRateHz = optionNumber(value); break;
      case 'l': settings.loopMode = 1; break;
      case 's': settings.skipUnused = 1; break;
      case 'v': settings.versionOnly = true; break;
      case 'q': settings.quiet = true; break;
      case 'd':
        settings.shell = true;
        settings.shellCommand.clear();
        break;
      case 'x':
        settings.shell = true;
        // -x keeps at most 255 characters of its command.
        settings.shellCommand = value.substr(0, 255);
        break;
      default: break;  // other letters are ignored
    }
  }
  return settings;
}

bool bannerWanted(const std::vector<std::string>& parameters) {
  // Only the exact words "-q" and "-Q" count here, while readParameters sets quiet for any word
  // whose second character is 'q'.
  return std::none_of(parameters.begin(), parameters.end(), [](const std::string& p) { return p == "-q" || p == "-Q"; });
}

void capForPlay(RunSettings& settings) {
  // For example, -f 44100 becomes 22000, while 0 stays 0.
  settings.bufferBytes = std::min(settings.bufferBytes, RunSettings::kMaxBufferBytes);
  settings.mixRateHz = std::min(settings.mixRateHz, RunSettings::kMaxMixRateHz);
}

}  // namespace sorvante
