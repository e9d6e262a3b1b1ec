// The first 2048 bytes of a module file, read once by the loader and handed to every reader
// (the MOD reader rewrites parts of it), and the shape of a reader's entry point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "brellix/model/read_result.h"

namespace brellix {

class Module;
class ModuleStream;

inline constexpr std::size_t kHeaderBytes = 2048;
using HeaderBuffer = std::array<std::uint8_t, kHeaderBytes>;

// A reader writes its formatId, tests its signature in the header and either claims the file
// and reads it through the stream, returning the load code the module ends with (1 loaded, or
// the failure that stopped it; 5 from the MOD reader when its plausibility test fails), or
// returns 0 without reading. The stream stands at the start of the file.
using ReaderEntry = ReadResult (*)(Module& module, ModuleStream& stream, HeaderBuffer& header);

// The header bytes [Offset, Offset + N) as a fixed-size record (checked at compile time).
template <std::size_t Offset, std::size_t N>
std::span<std::uint8_t, N> headerRecord(HeaderBuffer& header) {
  static_assert(Offset + N <= kHeaderBytes);
  return std::span<std::uint8_t, N>(header.data() + Offset, N);
}
template <std::size_t Offset, std::size_t N>
std::span<const std::uint8_t, N> headerRecord(const HeaderBuffer& header) {
  static_assert(Offset + N <= kHeaderBytes);
  return std::span<const std::uint8_t, N>(header.data() + Offset, N);
}

}  // namespace brellix
