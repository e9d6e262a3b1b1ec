// The load result LoadModule leaves for the caller, and the format codes recognition writes
// into the module record's first byte.
#pragma once

#include <cstdint>

namespace sorvante {

namespace load {
inline constexpr std::int16_t kLoaded = 0;
inline constexpr std::int16_t kSamplesCut = 1;      // loaded, but the sample data ended early
inline constexpr std::int16_t kOutOfMemory = -1;
inline constexpr std::int16_t kFileFailed = -2;     // the file ended or cannot be read
inline constexpr std::int16_t kUnsupported = -3;    // format not recognised or without a reader
}  // namespace load

namespace format {
inline constexpr std::uint8_t kMod31 = 1;        // 31 instruments, 4 channels
inline constexpr std::uint8_t kStm = 2;
inline constexpr std::uint8_t kAmf = 3;
inline constexpr std::uint8_t kMod15 = 4;        // 15 instruments, no signature
inline constexpr std::uint8_t kModFlt8 = 5;      // "FLT8" / "EXO8": pairs of 4-channel patterns
inline constexpr std::uint8_t kS3m = 6;
inline constexpr std::uint8_t kUlt = 7;
inline constexpr std::uint8_t k669 = 9;
inline constexpr std::uint8_t kPs16 = 10;
inline constexpr std::uint8_t kMtm = 11;
inline constexpr std::uint8_t kOkt = 12;
inline constexpr std::uint8_t kModWow = 13;      // 8 channels: ".WOW" files and "M.K." files of that size
inline constexpr std::uint8_t kFar = 14;
inline constexpr std::uint8_t kNo = 15;
inline constexpr std::uint8_t kMmd0 = 16;
inline constexpr std::uint8_t kMmd1 = 17;
inline constexpr std::uint8_t kModChannels = 20;  // + n for n channels; 20 and 37 up have no reader

// True for the codes the MOD reader reads.
constexpr bool isModFamily(std::uint8_t code) {
  return code == kMod31 || code == kMod15 || code == kModFlt8 || code == kModWow || (code > kModChannels && code <= kModChannels + 16);
}
}  // namespace format

}  // namespace sorvante
