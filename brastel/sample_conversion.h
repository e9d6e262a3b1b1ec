// The FAR sample map and sample records made from the MOD sample records.
#pragma once

#include <array>
#include <cstdint>

#include "brastel/far_output.h"
#include "brastel/mod_header.h"

namespace brastel {

// A sample is present when it has data or a name.
bool isPresent(const ModSample& sample);

inline std::uint32_t lengthBytes(const ModSample& sample) { return std::uint32_t{sample.lengthWords} * 2; }

// Bit (s mod 8) of byte (s div 8) for every present slot s (MOD sample s + 1).
std::array<std::uint8_t, formats::far::kSampleMapBytes> buildSampleMap(const ModHeader& mod);

// The FAR volume byte: ((v AND 15) × 16 + (v SHR 4)) × 4 - 1, low 8 bits (64 gives 15).
std::uint8_t farSampleVolume(std::uint8_t modVolume);

std::array<std::uint8_t, formats::far::kSampleRecordBytes> buildSampleRecord(const ModSample& sample);

}  // namespace brastel
