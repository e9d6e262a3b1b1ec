// Fits announced sample lengths to the bytes a file really holds, for formats whose sample
// data follow one another at the end of the file.
#pragma once

#include <cstdint>

namespace brellix {

class Module;
class ModuleStream;
struct SampleHeader;

// Walks samples 1..count from the stream's position as the data would be read: a sample
// longer than what is left is cut to it (its loop kept inside), one with nothing left loses
// its header. True when any sample was cut, i.e. the file is truncated.
bool fitSampleLengthsToFile(Module& module, const ModuleStream& stream, std::uint16_t count);

// Cuts a header's length to `available` bytes and keeps its loop inside the new length.
void cutSampleLength(SampleHeader& header, std::uint32_t available);

}  // namespace brellix
