// Shared reader pieces.
#include "brellix/readers/reader_support.h"

#include <algorithm>

#include "brellix/engine/pitch_tables.h"

namespace brellix {

// Compares the count with the bytes left before allocating, so a count past the end allocates
// nothing; skipping that far puts the stream into its failed state.
std::optional<std::vector<std::uint8_t>> readBytes(ModuleStream& stream, std::uint32_t count) {
  if (!stream.ok()) return std::nullopt;
  if (count > stream.remaining()) {
    stream.skip(count);  // fails the stream
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(count);
  stream.read(bytes.data(), count);
  if (!stream.ok()) return std::nullopt;
  return bytes;
}

// Sizes the buffer to the smaller of count and the bytes left, so a short file gives a short
// vector; a stream already failed gives an empty one.
std::vector<std::uint8_t> readUpTo(ModuleStream& stream, std::uint32_t count) {
  if (!stream.ok()) return {};
  std::vector<std::uint8_t> bytes(std::min(count, stream.remaining()));
  if (!bytes.empty()) stream.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

// Example: length 100, loop start 90, loop length 20 leaves a loop length of 10; loop start 100
// drops the loop.
void limitLoop(SampleHeader& header) {
  if (header.loopStart >= header.length) {
    header.loopStart = 0;
    header.loopLength = 0;
    return;
  }
  header.loopLength = std::min(header.loopLength, header.length - header.loopStart);
}

void setLoopFromEnd(SampleHeader& header, std::uint32_t loopStart, std::uint32_t loopEnd) {
  if (loopEnd > loopStart) {
    header.loopStart = loopStart;
    header.loopLength = loopEnd - loopStart;
  } else {
    header.loopStart = 0;
    header.loopLength = 0;
  }
}

// Example: a header length of 5000 with room for 3000 stored bytes becomes 3000 and returns true.
bool cutToFile(SampleHeader& header, const ModuleStream& stream, SampleKind kind) {
  const std::uint32_t available = lengthStoredIn(kind, stream.ok() ? stream.remaining() : 0);
  const bool shortFile = header.length > available;
  header.length = std::min({header.length, available, kMaxSampleBytes});
  limitLoop(header);
  return shortFile;
}

ReadResult loadSampleAtPosition(Module& module, ModuleStream& stream, Sample& sample, SampleKind kind) {
  SampleHeader* header = sample.header();
  if (!header || header->length == 0) return {};
  releaseSampleBlocks(module.blocks(), *header);  // before the length changes
  ReadResult result;
  if (cutToFile(*header, stream)) result = LoadState::streamFailed;
  // A sample cut to nothing loses its header, but the result still reports the short file.
  if (header->length == 0) {
    sample.setHeader(nullptr);
    return result;
  }
  result.keep(loadSampleData(module, stream, *header, kind));
  if (module.settings().halveLongSamples) sample.halve();
  return result;
}

// Starts at 1, so sample slot 0 is never checked.
void dropSamplesWithoutData(Module& module) {
  for (std::size_t n = 1; n < module.sampleCount(); ++n) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(n));
    if (sample && sample->header() && !sample->header()->data) sample->setHeader(nullptr);
  }
}

// Negative notes take the table's first period; past the table a note is clamped to 95, takes the
// period twelve notes below and halves it (never below 1), so note 90 gives half of entry 78.
std::uint16_t periodOfNote(int note) {
  if (note < 0) return PeriodTable.front();
  if (note < static_cast<int>(PeriodTable.size())) return PeriodTable[static_cast<std::size_t>(note)];
  const int octaveBelow = std::min(note, 95) - 12;
  return static_cast<std::uint16_t>(std::max(1, PeriodTable[static_cast<std::size_t>(octaveBelow)] / 2));
}

ReadResult buildTrack(Module& module, std::uint16_t number, const TrackCells& cells) {
  Track* track = module.trackAt(number);
  if (!track || !track->build(cells)) return LoadState::outOfMemory;
  return {};
}

// Channel is 1-based, as doubles is indexed by channel - 1; mono mode doubles every channel.
void storeDoubledTrack(const Module& module, Pattern& pattern, int channel, std::uint16_t track,
                       const int* doubles, int spatialChannels) {
  const PlayerSettings& settings = module.settings();
  if (settings.monoMode || (settings.spatialMode && channel <= spatialChannels)) {
    pattern.setTrackNumber(doubles[channel - 1], track);
  }
}

}  // namespace brellix
