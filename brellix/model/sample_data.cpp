// Sample data loading and conversion.
#include "brellix/model/sample_data.h"

#include "brellix/model/module.h"
#include "brellix/readers/module_stream.h"

namespace brellix {

namespace {

// Near signed zero: 0x00..0x3F and 0xC0..0xFF, i.e. (value − 64) is negative as a signed byte.
bool nearSignedZero(std::uint8_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value - 64)) < 0; }

void addHalfRange(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b + 128);
}

// Converts one block; `deltaCarry` continues the running sum across blocks.
void convert(std::span<std::uint8_t> bytes, SampleKind kind, bool isUnsigned, std::uint8_t& deltaCarry) {
  switch (kind) {
    case SampleKind::signed8:
      break;
    case SampleKind::detect:
      if (isUnsigned) addHalfRange(bytes);
      break;
    case SampleKind::unsigned8:
      addHalfRange(bytes);
      break;
    case SampleKind::delta:
      for (std::uint8_t& b : bytes) {
        deltaCarry = static_cast<std::uint8_t>(deltaCarry + b);
        b = deltaCarry;
      }
      break;
  }
}

// Allocates and reads one block; nullptr (bytes skipped, state 4) when memory is short.
std::int8_t* readBlock(Module& module, ModuleStream& stream, std::uint32_t bytes) {
  auto* block = static_cast<std::int8_t*>(module.blocks().allocate(bytes));
  if (!block) {
    module.loadState = LoadState::outOfMemory;
    stream.seek(stream.getPos() + bytes);
    return nullptr;
  }
  stream.read(block, bytes);
  return block;
}

std::span<std::uint8_t> asBytes(std::int8_t* block, std::uint32_t bytes) {
  return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(block), bytes);
}

}  // namespace

bool looksUnsigned(std::span<const std::uint8_t> bytes) {
  std::uint32_t signedCrossings = 0, unsignedCrossings = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const std::uint8_t a = bytes[i - 1], b = bytes[i];
    if (((a ^ b) & 0x80) == 0) continue;
    const bool aNear = nearSignedZero(a), bNear = nearSignedZero(b);
    if (aNear && bNear) ++signedCrossings;
    else if (!aNear && !bNear) ++unsignedCrossings;
  }
  return unsignedCrossings > signedCrossings;
}

void loadSampleData(Module& module, ModuleStream& stream, SampleHeader& header, SampleKind kind) {
  releaseSampleBlocks(module.blocks(), header);
  if (header.length == 0) return;
  const std::uint32_t firstBytes = header.firstBlockBytes();
  header.data = readBlock(module, stream, firstBytes);
  if (!header.data) {
    // The second block is not read either; skip its bytes as well.
    if (header.secondBlockBytes()) stream.seek(stream.getPos() + header.secondBlockBytes());
    return;
  }
  auto first = asBytes(header.data, firstBytes);
  const bool isUnsigned = kind == SampleKind::detect && looksUnsigned(first);
  std::uint8_t deltaCarry = 0;
  convert(first, kind, isUnsigned, deltaCarry);

  const std::uint32_t secondBytes = header.secondBlockBytes();
  if (secondBytes == 0) return;
  header.data2 = readBlock(module, stream, secondBytes);
  if (!header.data2) {
    header.length = SampleHeader::kBlockBytes;
    if (header.loopStart >= header.length) header.loopStart = header.loopLength = 0;
    else if (header.loopLength > header.length - header.loopStart) header.loopLength = header.length - header.loopStart;
    return;
  }
  convert(asBytes(header.data2, secondBytes), kind, isUnsigned, deltaCarry);
}

void loadAllSampleData(Module& module, ModuleStream& stream, std::uint16_t count, SampleKind kind) {
  for (std::uint32_t i = 1; i <= count; ++i) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) {
      module.loadState = LoadState::outOfMemory;
      return;
    }
    SampleHeader* header = sample->header();
    if (header && header->length > 0) loadSampleData(module, stream, *header, kind);
    if (module.settings().halveLongSamples) sample->halve();
  }
}

}  // namespace brellix
