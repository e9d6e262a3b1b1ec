// Small pieces the 669, S3M, STM, OKT and MTM readers share: bounded reads from the stream,
// loop and length limits for samples, note numbers to periods, and track building.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brellix/model/cell.h"
#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "formats/byte_reader.h"
#include "brellix/readers/module_stream.h"

namespace brellix {

// The model keeps a sample in at most two blocks.
inline constexpr std::uint32_t kMaxSampleBytes = 2 * SampleHeader::kBlockBytes;

// Reads `count` bytes at the stream's position. When the file ends first the stream fails
// and nothing is returned; nothing larger than the rest of the file is ever allocated.
std::optional<std::vector<std::uint8_t>> readBytes(ModuleStream& stream, std::uint32_t count);

// Up to `count` bytes, fewer when the file ends first (never fails the stream).
std::vector<std::uint8_t> readUpTo(ModuleStream& stream, std::uint32_t count);

// A loop that starts at or past the end is dropped; one that runs past the end is cut.
void limitLoop(SampleHeader& header);

// Sets the loop from a start and an end offset (no loop when the end is not after the start).
void setLoopFromEnd(SampleHeader& header, std::uint32_t loopStart, std::uint32_t loopEnd);

// Cuts the header's length to what the bytes left in the file from the stream's position hold
// in the given stored form (and to what the model can hold), keeping the loop inside. True
// when the file held less.
bool cutToFile(SampleHeader& header, const ModuleStream& stream, SampleKind kind = SampleKind::signed8);

// Loads a sample's data at the stream's position (cut to what the file holds, then halved
// when the setting asks). A file that ends early gives loadState 2, no memory 4.
ReadResult loadSampleAtPosition(Module& module, ModuleStream& stream, Sample& sample, SampleKind kind);

// Samples whose header still has no data (their data never came: the file ended, or a chunk
// was missing) lose the header, so that the model holds no length without bytes behind it.
void dropSamplesWithoutData(Module& module);

// Period of note number 0..95: the table's 84 notes, then one more octave, each an octave
// above the table's last one (half its period), since some formats reach octave 7 / 9.
std::uint16_t periodOfNote(int note);

// Builds track `number` from the cells; loadState 4 when memory ran out.
ReadResult buildTrack(Module& module, std::uint16_t number, const TrackCells& cells);

// Channel doubling of mono and spatial mode: the copy of each channel lands on the other
// side. `doubles` is the doubled channel of channel 1, 2, ...; spatial mode copies only the
// first `spatialChannels`.
void storeDoubledTrack(const Module& module, Pattern& pattern, int channel, std::uint16_t track,
                       const int* doubles, int spatialChannels);

}  // namespace brellix
