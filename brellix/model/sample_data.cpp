// Sample data loading and conversion.
#include "brellix/model/sample_data.h"

#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/module_stream.h"

namespace brellix {

namespace {

// Near signed zero: 0x00..0x3F and 0xC0..0xFF, i.e. (value − 64) is negative as a signed byte.
bool nearSignedZero(std::uint8_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value - 64)) < 0; }

// Adds 128 mod 256 to each byte, which flips the top bit and turns unsigned samples centred on
// 0x80 into signed ones centred on 0. For example, 0x80 becomes 0x00, 0xFF becomes 0x7F, and 0x00
// becomes 0x80 (-128).
void addHalfRange(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b + 128);
}

// Converts one block; `deltaCarry` continues the running sum across blocks.
void convert(std::span<std::uint8_t> bytes, SampleKind kind, bool isUnsigned, std::uint8_t& deltaCarry) {
  // Signed data is left as read. Detected data is shifted only when the caller found it unsigned.
  // Packed data is already in its final form by this point.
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
      // Each byte becomes the running sum mod 256. For example, with a carry of 0 the bytes 5, 3,
      // 0xFE become 5, 8, 6. The carry is a reference so the second block continues from the first
      // block's last value.
      for (std::uint8_t& b : bytes) {
        deltaCarry = static_cast<std::uint8_t>(deltaCarry + b);
        b = deltaCarry;
      }
      break;
    case SampleKind::packedDelta4:
      break;  // decoded as it is read
  }
}

// One step per possible 4-bit nibble value.
constexpr std::uint32_t kStepTableBytes = 16;

// Reads the step table and the packed steps, and writes the running sum into the blocks.
void readPackedDelta4(ModuleStream& stream, SampleHeader& header) {
  std::array<std::uint8_t, kStepTableBytes> steps{};
  stream.read(steps.data(), kStepTableBytes);
  // Two steps per byte, rounded up: a length of 5 reads 3 bytes, and the last high nibble is
  // unused.
  std::vector<std::uint8_t> packed((header.length + 1) / 2);
  stream.read(packed.data(), static_cast<std::uint32_t>(packed.size()));
  std::uint8_t value = 0;
  for (std::uint32_t i = 0; i < header.length; ++i) {
    // Even indices take the low nibble and odd ones the high nibble. For example, i = 3 reads
    // packed[1] >> 4.
    const unsigned nibble = (packed[i / 2] >> (4 * (i % 2))) & 0x0F;
    value = static_cast<std::uint8_t>(value + steps[nibble]);
    // Indices below kBlockBytes go to the first block and the rest go to the second at i -
    // kBlockBytes. Because of this, length must already have been cut when the second block is
    // missing.
    std::int8_t* block = i < SampleHeader::kBlockBytes ? header.data : header.data2;
    block[i < SampleHeader::kBlockBytes ? i : i - SampleHeader::kBlockBytes] = static_cast<std::int8_t>(value);
  }
}

// Allocates and reads one block; nullptr (bytes skipped) when memory is short.
std::int8_t* readBlock(Module& module, ModuleStream& stream, std::uint32_t bytes) {
  // On failure the stream still moves past the block's bytes, so the next read starts at the
  // correct place.
  auto* block = static_cast<std::int8_t*>(module.blocks().allocate(bytes));
  if (!block) {
    stream.seek(stream.getPos() + bytes);
    return nullptr;
  }
  stream.read(block, bytes);
  return block;
}

// Packed data is decoded into blocks of the sample's full length. Without memory for them the
// sample keeps no data, or its first block only, and the rest of its stored bytes is skipped.
ReadResult loadPackedDelta4(Module& module, ModuleStream& stream, SampleHeader& header) {
  // This is computed from the uncut length before any allocation, so the final seek skips the
  // whole stored form even when less is decoded.
  const std::uint32_t after = stream.getPos() + storedBytes(SampleKind::packedDelta4, header.length);
  ReadResult result;
  header.data = static_cast<std::int8_t*>(module.blocks().allocate(header.firstBlockBytes()));
  if (header.data && header.secondBlockBytes()) {
    header.data2 = static_cast<std::int8_t*>(module.blocks().allocate(header.secondBlockBytes()));
    if (!header.data2) {
      result = LoadState::outOfMemory;
      // Only the first block exists, so the length and the loop are clipped to it. A loop starting
      // past the end is dropped, and a loop running past the end is shortened to finish there.
      header.length = SampleHeader::kBlockBytes;
      if (header.loopStart >= header.length) header.loopStart = header.loopLength = 0;
      else if (header.loopLength > header.length - header.loopStart) header.loopLength = header.length - header.loopStart;
    }
  }
  // With no first block nothing is decoded, and the result reports the shortage.
  if (header.data) readPackedDelta4(stream, header);
  else result = LoadState::outOfMemory;
  // This also skips any packed bytes that a cut length left unread.
  stream.seek(after);
  return result;
}

// Gives a byte view of a signed block so the conversions wrap mod 256.
std::span<std::uint8_t> asBytes(std::int8_t* block, std::uint32_t bytes) {
  return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(block), bytes);
}

}  // namespace

// Unpacked kinds take one byte per sample. Packed data adds the step table to the rounded-up half
// length: length 5 gives 16 + 2 + 1 = 19 bytes. A length of 0 stores nothing, not even the table.
std::uint32_t storedBytes(SampleKind kind, std::uint32_t length) {
  if (kind != SampleKind::packedDelta4 || length == 0) return length;
  return kStepTableBytes + length / 2 + length % 2;
}

// This inverts storedBytes: 19 available bytes give 6, and storedBytes(6) is also 19. Sixteen
// bytes or fewer leave no room past the table, so the result is 0.
std::uint32_t lengthStoredIn(SampleKind kind, std::uint32_t available) {
  if (kind != SampleKind::packedDelta4) return available;
  return available > kStepTableBytes ? 2 * (available - kStepTableBytes) : 0;
}

// Only neighbouring bytes whose top bits differ are counted. 0xFF→0x01 (both near signed zero)
// counts as a signed crossing, and 0x7F→0x80 (neither near) as an unsigned one. Mixed pairs such
// as 0x10→0x90 count as neither. A tie, including input of fewer than two bytes, gives false.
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

ReadResult loadSampleData(Module& module, ModuleStream& stream, SampleHeader& header, SampleKind kind) {
  // Any blocks from an earlier load are released first. A zero length then returns a default
  // result having read nothing.
  releaseSampleBlocks(module.blocks(), header);
  if (header.length == 0) return {};
  if (kind == SampleKind::packedDelta4) return loadPackedDelta4(module, stream, header);
  const std::uint32_t firstBytes = header.firstBlockBytes();
  header.data = readBlock(module, stream, firstBytes);
  if (!header.data) {
    // The second block is not read either; skip its bytes as well.
    if (header.secondBlockBytes()) stream.seek(stream.getPos() + header.secondBlockBytes());
    return LoadState::outOfMemory;
  }
  auto first = asBytes(header.data, firstBytes);
  // The decision comes from the first block only and is reused for the second, so both blocks are
  // converted alike.
  const bool isUnsigned = kind == SampleKind::detect && looksUnsigned(first);
  // Starts the delta sum at 0. The same variable carries it into the second block.
  std::uint8_t deltaCarry = 0;
  convert(first, kind, isUnsigned, deltaCarry);

  const std::uint32_t secondBytes = header.secondBlockBytes();
  if (secondBytes == 0) return {};
  header.data2 = readBlock(module, stream, secondBytes);
  if (!header.data2) {
    // This is the same clipping as for packed data when the second block could not be allocated.
    header.length = SampleHeader::kBlockBytes;
    if (header.loopStart >= header.length) header.loopStart = header.loopLength = 0;
    else if (header.loopLength > header.length - header.loopStart) header.loopLength = header.length - header.loopStart;
    return LoadState::outOfMemory;
  }
  convert(asBytes(header.data2, secondBytes), kind, isUnsigned, deltaCarry);
  return {};
}

ReadResult loadAllSampleData(Module& module, ModuleStream& stream, std::uint16_t count, SampleKind kind) {
  ReadResult result;
  // The counter is 32 bits wide so that a count of 65535 still ends the loop; a 16-bit counter
  // would wrap.
  for (std::uint32_t i = 1; i <= count; ++i) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    // A missing sample ends the whole load at once, leaving the stream where it is.
    if (!sample) return LoadState::outOfMemory;
    SampleHeader* header = sample->header();
    // Samples with no header or a zero length read no bytes.
    if (header && header->length > 0) result.keep(loadSampleData(module, stream, *header, kind));
    // Halving runs for every sample found, whether or not data was loaded.
    if (module.settings().halveLongSamples) sample->halve();
  }
  return result;
}

}  // namespace brellix
