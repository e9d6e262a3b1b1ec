// The 889-byte FAR header the converter writes for a MOD header.
#pragma once

#include <array>
#include <cstdint>

#include "brastel/far_output.h"
#include "brastel/mod_header.h"

namespace brastel {

// The 15-character text in the song text that names the program that made the file.
inline constexpr char kMakerText[] = "Made by BRASTEL";
static_assert(sizeof(kMakerText) - 1 == 15);

// Every pattern from 0 to `highestPattern` is listed with 64 rows (4098 bytes); shortened
// patterns get their entry rewritten later.
std::array<std::uint8_t, kFarHeaderBytes> buildFarHeader(const ModHeader& mod, std::uint8_t highestPattern);

}  // namespace brastel
