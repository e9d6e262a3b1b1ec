// MOD files for the converter's tests: the shared MOD writer with what trackers write into the
// parts a song leaves unused (restart byte 0x7F, a loop of one word for "no loop") and sample
// data padded with zeros to its length.
#pragma once

#include <string>

#include "formats/writers/mod_writer.h"

namespace brastel::test {

inline formats::writers::ModWriter modSource(std::string signature = "M.K.", int channels = 4) {
  formats::writers::ModWriter mod(std::move(signature), channels);
  mod.restart = 0x7F;
  mod.sampleFill = formats::writers::SampleFill::zeros;
  for (auto& record : mod.samples) record.loopLengthWords = 1;
  return mod;
}

}  // namespace brastel::test
