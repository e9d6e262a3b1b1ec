// The mapping of a MOD effect nibble and parameter to the common effect numbering, shared by
// the readers of MOD and its descendants (669, MTM, "PS16", "NO").
#pragma once

#include <cstdint>

namespace brellix {

class Pattern;

struct EffectCode {
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
  friend bool operator==(const EffectCode&, const EffectCode&) = default;
};

// MOD effects 0..D and F become 1..14 and 16, Ex becomes 17 + x; 0 with parameter 0 is no
// effect. A position jump or pattern break on 0-based `row` ends `pattern` with that row;
// their parameters become 1-based order and row numbers.
EffectCode translateModEffect(std::uint8_t effectNibble, std::uint8_t parameter, int row, Pattern& pattern);

}  // namespace brellix
