// A loaded Module as text: header numbers, orders, patterns, samples with a hash of their
// data, and each track's cells or a hash of them. Golden tests compare it with checked-in
// dumps, so a reviewer can read what a change did to a real file's load.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brellix {

class Module;

enum class TrackDetail : std::uint8_t {
  hash,   // one line per track: block headers and a hash of rows 1..255
  cells,  // every non-empty cell, row by row
};

std::string dumpModule(const Module& module, TrackDetail detail = TrackDetail::hash);

// FNV-1a, 32 bits.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes, std::uint32_t hash = 2166136261u);

}  // namespace brellix
