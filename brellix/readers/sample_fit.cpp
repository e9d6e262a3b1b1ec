// Fitting announced sample lengths to a file's size.
#include "brellix/readers/sample_fit.h"

#include "brellix/model/module.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/reader_support.h"

namespace brellix {

// A length already within `available` returns before limitLoop, so the loop of a sample that needs
// no cut is never touched.
void cutSampleLength(SampleHeader& header, std::uint32_t available) {
  if (header.length <= available) return;
  header.length = available;
  limitLoop(header);
}

// `left` starts at the bytes after the stream position and shrinks by each kept length in sample
// order. Example: 1000 bytes and lengths 600, 600, 300 give 600, then 400 (left reaches 0), then
// the third loses its header.
bool fitSampleLengthsToFile(Module& module, const ModuleStream& stream, std::uint16_t count) {
  std::uint32_t left = stream.remaining();
  bool cut = false;
  for (std::uint16_t i = 1; i <= count; ++i) {
    Sample* sample = module.sampleAt(i);
    SampleHeader* header = sample ? sample->header() : nullptr;
    if (!header || header->length == 0) continue;
    if (header->length > left) {
      cut = true;
      if (left == 0) {
        sample->setHeader(nullptr);
        continue;
      }
      cutSampleLength(*header, left);
    }
    // After a cut the length equals `left`, so this subtraction never goes below zero.
    left -= header->length;
  }
  return cut;
}

}  // namespace brellix
