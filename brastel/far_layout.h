// Sizes and offsets of the FAR file the converter writes (numbers little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

namespace brastel {

inline constexpr std::size_t kFarHeaderBytes = 889;
inline constexpr int kFarChannels = 16;
inline constexpr std::size_t kFarCellBytes = 4;
inline constexpr std::size_t kFarRowBytes = kFarChannels * kFarCellBytes;  // 64
inline constexpr int kFarRowsPerPattern = 64;
inline constexpr std::size_t kFarPatternHeadBytes = 2;  // break location, pattern tempo
inline constexpr std::uint8_t kFarPatternTempo = 6;
inline constexpr std::uint32_t kFarPatternLengthTableOffset = 377;
inline constexpr std::size_t kFarPatternLengthEntries = 256;
inline constexpr std::size_t kFarSampleMapBytes = 8;
inline constexpr std::size_t kFarSampleRecordBytes = 48;

// Bytes a pattern of `rows` rows takes: 4098 for 64 rows.
constexpr std::uint16_t farPatternLength(int rows) {
  return static_cast<std::uint16_t>(kFarPatternHeadBytes + kFarRowBytes * static_cast<std::size_t>(rows));
}

}  // namespace brastel
