// BRASTEL: converts a 4-, 6- or 8-channel MOD file into a FAR file, with an optional
// transposition of every note. Usage: BRASTEL <source> <destination> <transpose>.
#pragma once

#include <string>
#include <vector>

#include "brastel/error_numbers.h"
#include "pc/program.h"

namespace brastel {

inline constexpr char kUsageText[] = "Usage: BRASTEL <source> <destination> <transpose>";
inline constexpr char kConvertingText[] = "Converting...";
inline constexpr char kSuccessText[] = "Conversion successful.";
inline constexpr char kFailureText[] = "brastel: error #";

class Brastel : public pc::Program {
 public:
  // Exit code 0 on success (and after the usage line), else the error number.
  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
};

// The low 8 bits of the transpose argument; a missing or malformed one counts as 0.
std::uint8_t transposeOfArgument(const std::string& text);

}  // namespace brastel
