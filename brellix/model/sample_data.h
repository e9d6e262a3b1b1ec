// Loading sample data from a module stream into pool blocks, converted to signed 8-bit.
#pragma once

#include <cstdint>
#include <span>

#include "brellix/model/read_result.h"
#include "brellix/model/sample.h"

namespace brellix {

class Module;
class ModuleStream;

enum class SampleKind : std::uint8_t {
  signed8 = 0,
  detect = 1,     // signed or unsigned, decided from the first block's zero crossings
  unsigned8 = 2,
  delta = 3,      // signed 8-bit differences
  // 4-bit delta-packed: a table of 16 signed steps, then two steps a byte, low nibble first
  // (storedBytes of them for `length` samples), summed from 0.
  packedDelta4 = 4,
};

// The bytes a sample of `length` bytes takes in the file in the given form.
std::uint32_t storedBytes(SampleKind kind, std::uint32_t length);
// The longest sample whose stored form fits in `available` bytes.
std::uint32_t lengthStoredIn(SampleKind kind, std::uint32_t available);

// Reads the stored form of `header.length` bytes at the stream's position into new data
// blocks of `header`. Out of memory gives loadState 4 and skips the bytes, so later samples
// still read from their own place; a missing second block cuts the length to the first (also
// loadState 4).
ReadResult loadSampleData(Module& module, ModuleStream& stream, SampleHeader& header, SampleKind kind);

// Loads the data of samples 1..count in turn (those with a header and a length), halving
// each when the setting asks for it; goes on after a sample without memory.
ReadResult loadAllSampleData(Module& module, ModuleStream& stream, std::uint16_t count, SampleKind kind);

// True when the bytes look like unsigned data: more zero crossings around 0x80 than around 0.
bool looksUnsigned(std::span<const std::uint8_t> bytes);

}  // namespace brellix
