// BRELLIX, the real-mode module player: expands its command line into file names and plays
// each file on the chosen output until Esc is pressed. Always ends with exit code 0.
//
//   BRELLIX [options] [filenames]...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/program.h"

namespace brellix {

class Brellix : public pc::Program {
 public:
  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
};

// "Loading " is followed by the file's name and extension with "." appended, in a field of
// exactly 13 characters.
std::string loadingField(std::string_view fileName);

}  // namespace brellix
