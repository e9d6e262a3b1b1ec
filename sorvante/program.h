// SORVANTE, the protected-mode module player: reads its parameters, prints the system report,
// has the sound kit find the card and play one module in the background, and waits for Esc or
// runs the command interpreter (-d, -x) while the music plays.
//
// Exit codes: 0 normal end, usage and -v; 1 sound card not initialised, or -v on a missing
// file; 2 module file missing, or -v on a file that is not AMF; 3 module not loaded.
#pragma once

#include <string>
#include <vector>

#include "pc/program.h"
#include "soundkit/card_record.h"
#include "soundkit/module_record.h"

namespace sorvante {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitCardOrMissingAmf = 1;
inline constexpr int kExitModuleMissingOrNotAmf = 2;
inline constexpr int kExitNotLoaded = 3;
inline constexpr int kExitReadError = 100;

class Sorvante final : public pc::Program {
 public:
  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
};

// The card and module report, in ColourWrite's codes (one text per call).
std::vector<std::string> cardReportTexts(const soundkit::CardRecord& card, std::uint16_t bufferBytes, std::uint16_t mixRateHz,
                                         const soundkit::ModuleRecord& module);

}  // namespace sorvante
