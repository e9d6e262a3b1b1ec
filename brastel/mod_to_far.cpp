// Header, patterns, sample map and samples, in file order.
#include "brastel/mod_to_far.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "brastel/far_header.h"
#include "brastel/mod_header.h"
#include "brastel/pattern_conversion.h"
#include "brastel/sample_conversion.h"

namespace brastel {

namespace {

std::array<std::uint8_t, 2> littleEndian16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// Writes one pattern; a pattern that a break ends early is cut back to its kept rows, so
// that what comes next is written over the rows after the break.
ErrorNumber writePattern(DosFile& source, DosFile& destination, const ModLayout& layout, std::uint8_t transpose, int number) {
  std::uint32_t start = 0;
  if (auto error = destination.position(start)) return error;
  const std::array<std::uint8_t, formats::far::kPatternHeadBytes> head = {kFarRowsPerPattern, kFarPatternTempo};
  if (auto error = destination.writeBlock(head)) return error;

  std::vector<std::uint8_t> modPattern(layout.patternBytes());
  if (auto error = source.readBlock(modPattern)) return error;
  const ConvertedPattern pattern = convertPattern(modPattern, layout.channels, transpose);
  if (auto error = destination.writeBlock(pattern.rows)) return error;
  if (pattern.rowsKept >= kFarRowsPerPattern) return kSuccess;

  const auto rows = pattern.rowsKept;
  if (auto error = destination.seekTo(kFarPatternLengthTableOffset + 2 * static_cast<std::uint32_t>(number))) return error;
  if (auto error = destination.writeBlock(littleEndian16(formats::far::patternLength(rows)))) return error;
  if (auto error = destination.seekTo(start)) return error;
  const std::array<std::uint8_t, 1> breakLocation = {static_cast<std::uint8_t>(rows)};
  if (auto error = destination.writeBlock(breakLocation)) return error;
  return destination.seekTo(start + formats::far::kPatternHeadBytes + static_cast<std::uint32_t>(formats::far::kRowBytes * rows));
}

// Copies a sample's data through a buffer of at most 65521 bytes, as many passes as it needs.
ErrorNumber copySampleData(DosFile& source, DosFile& destination, std::uint32_t length) {
  if (length == 0) return kSuccess;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kSampleBufferBytes]);
  if (!buffer) return kOutOfMemory;
  while (length > 0) {
    const std::uint32_t count = std::min(length, kSampleBufferBytes);
    std::span<std::uint8_t> block(buffer.get(), count);
    if (auto error = source.readBlock(block)) return error;
    if (auto error = destination.writeBlock(block)) return error;
    length -= count;
  }
  return kSuccess;
}

// A shortened last pattern leaves its dropped rows beyond what was written after it: cut
// them off so the file ends where its content does.
ErrorNumber cutStaleTail(DosFile& destination) {
  std::uint32_t end = 0;
  std::uint32_t size = 0;
  if (auto error = destination.position(end)) return error;
  if (auto error = destination.seekToEnd(size)) return error;
  if (size <= end) return kSuccess;
  if (auto error = destination.seekTo(end)) return error;
  return destination.truncateHere();
}

}  // namespace

ErrorNumber convertModToFar(DosFile& source, DosFile& destination, const ConversionOptions& options) {
  ModHeader mod;
  if (auto error = source.readBlock(mod.bytes)) return error;
  const ModLayout layout = layoutOf(mod, options.wowFile);
  if (layout.fifteenSample) {
    mod.rewriteFifteenSample();
    if (auto error = source.seekTo(formats::mod::kOldPatternDataOffset)) return error;
  }

  const std::uint8_t highestPattern = mod.highestPattern();
  if (auto error = destination.writeBlock(buildFarHeader(mod, highestPattern))) return error;
  for (int number = 0; number <= highestPattern; ++number)
    if (auto error = writePattern(source, destination, layout, options.transpose, number)) return error;

  if (auto error = destination.writeBlock(buildSampleMap(mod))) return error;
  for (int number = 1; number <= formats::mod::kSampleCount; ++number) {
    const ModSample sample = mod.sample(number);
    if (!isPresent(sample)) continue;
    if (auto error = destination.writeBlock(buildSampleRecord(sample))) return error;
    if (auto error = copySampleData(source, destination, lengthBytes(sample))) return error;
  }
  return cutStaleTail(destination);
}

}  // namespace brastel
