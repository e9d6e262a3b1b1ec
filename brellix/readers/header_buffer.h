// The first 2048 bytes of a module file, read once by the loader and handed to every reader
// (the MOD reader rewrites parts of it), and the shape of a reader's entry point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brellix {

class Module;
class ModuleStream;

inline constexpr std::size_t kHeaderBytes = 2048;
using HeaderBuffer = std::array<std::uint8_t, kHeaderBytes>;

// A reader writes its formatId, tests its signature in the header and either claims the file
// (loadState 1, or 5 for the MOD reader until its plausibility test passes) and reads it
// through the stream, or sets loadState 0 and returns without reading. The stream stands at
// the start of the file.
using ReaderEntry = void (*)(Module& module, ModuleStream& stream, HeaderBuffer& header);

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
