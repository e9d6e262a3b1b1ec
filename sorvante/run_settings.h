// SORVANTE's command line: the module file name and the options, read from the first parameter
// to the last. A parameter is one command-line word as DOS hands it over, so a file name with
// blanks given as one argument stays one parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvante {

struct RunSettings {
  std::string moduleFile;            // at most 79 characters; the last name given wins
  std::uint16_t bufferBytes = 2048;  // -b
  std::uint16_t mixRateHz = 22000;   // -f
  std::uint16_t loopMode = 0;        // -l
  std::uint16_t skipUnused = 0;      // -s
  bool versionOnly = false;          // -v
  bool quiet = false;                // -q (lower case only)
  bool shell = false;                // -d, -x
  std::string shellCommand;          // -x: the parameter from its third character on; -d empties it

  static constexpr std::size_t kMaxFileName = 79;
  static constexpr std::uint16_t kMaxBufferBytes = 0x4000;
  static constexpr std::uint16_t kMaxMixRateHz = 22000;
};

// `parameters` without the program's own name.
RunSettings readParameters(const std::vector<std::string>& parameters);

// The banner is left out when some parameter is "-q" in any letter case.
bool bannerWanted(const std::vector<std::string>& parameters);

// The number of -b and -f: 32-bit signed decimal (or "$" and hexadecimal), 0 when missing or
// malformed; its low 16 bits.
std::uint16_t optionNumber(const std::string& text);

// Buffer size and mixing rate capped for play (compared as unsigned numbers; no lower bound).
void capForPlay(RunSettings& settings);

}  // namespace sorvante
