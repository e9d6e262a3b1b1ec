// Reads 669 modules: header, order/tempo/break lists, 25-byte sample records, 64 x 8 x 3-byte
// patterns and unsigned sample data.
#include "brellix/readers/read_669.h"

#include <algorithm>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "formats/composer669_layout.h"

namespace brellix {

namespace {

using namespace formats::composer669;
using formats::ByteReader;
using formats::fieldAt;
using formats::le32At;

constexpr std::uint8_t kInitialSpeed = 4;
constexpr std::uint8_t kInitialTempo = 80;  // 32 ticks per second

// Each channel's copy lands on the opposite side in mono and spatial mode.
constexpr int kDoubledChannel[kChannels] = {10, 9, 12, 11, 14, 13, 16, 15};
constexpr int kSpatialChannels = 4;

void readOrders(Module& module, std::span<const std::uint8_t> header) {
  // The song ends at the last order byte below 0x80; earlier bytes of 0x80 and above stay
  // and play as separators once 1 is added.
  int songLength = 0;
  for (int i = 0; i < static_cast<int>(kListEntries); ++i) {
    if (header[kOrderListOffset + static_cast<std::size_t>(i)] < kFirstNotOrder) songLength = i + 1;
  }
  module.songLength = static_cast<std::uint16_t>(songLength);
  // The file's loop order counts from 0; adding 1 matches the 1-based orders set below.
  module.restartOrder = static_cast<std::uint16_t>(header[kLoopOrderOffset] + 1);
  for (int order = 1; order <= songLength; ++order) {
    module.setPatternNumberAt(order, static_cast<std::uint8_t>(header[kOrderListOffset + static_cast<std::size_t>(order - 1)] + 1));
  }
  for (int order = 1; order <= static_cast<int>(kListEntries); ++order) {
    module.setOrderSpeedAt(order, header[kTempoListOffset + static_cast<std::size_t>(order - 1)]);
  }
}

// All sample records are read as one block from the fixed record offset, and a short read ends the
// load as streamFailed.
ReadResult readSamples(Module& module, ModuleStream& stream, int count) {
  stream.seek(kSampleRecordsOffset);
  const auto records = readBytes(stream, static_cast<std::uint32_t>(count * kSampleRecordBytes));
  if (!records) return LoadState::streamFailed;
  ByteReader reader(*records);
  for (int i = 1; i <= count; ++i) {
    const auto record = *reader.record<kSampleRecordBytes>();
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes));
    SampleHeader header;
    header.length = le32At<sample::kLengthOffset>(record);
    // A zero-length sample keeps its name but gets no header.
    if (header.length == 0) continue;
    const std::uint32_t loopEnd = le32At<sample::kLoopEndOffset>(record);
    // A loop whose end lies beyond the sample is dropped, leaving the header's default loop.
    if (loopEnd <= header.length) setLoopFromEnd(header, le32At<sample::kLoopStartOffset>(record), loopEnd);
    limitLoop(header);
    // Every sample gets volume 64.
    header.volume = 64;
    if (!sample->setHeader(&header)) return LoadState::outOfMemory;
  }
  return {};
}

// A first byte of 0xFF leaves the cell empty, and 0xFE gives a volume without a note. Otherwise
// the high 6 bits of b0 index PeriodTable, and the low 2 bits of b0 with b1's high nibble form the
// instrument. For example, b0 0x25 and b1 0x3A give table entry 9 and instrument 1*16+3+1 = 20.
Cell decodeCell(std::span<const std::uint8_t, kCellBytes> bytes) {
  Cell cell;
  const std::uint8_t b0 = bytes[0], b1 = bytes[1];
  if (b0 < 0xFE) {
    cell.period = PeriodTable[static_cast<std::size_t>(b0 >> 2)];
    cell.instrument = static_cast<std::uint8_t>((b0 & 3) * 16 + (b1 >> 4) + 1);
  }
  if (b0 < 0xFF) {
    const int v = b1 & 15;
    // This spreads the nibble over 1..64: v 0 gives 1, v 8 gives 35, and v 15 gives 60+3+1 = 64.
    cell.volume = static_cast<std::uint8_t>(4 * v + (v >> 2) + 1);
  }
  const Effect669 code = translate669Effect(bytes[2]);
  cell.effect = code.effect.effect;
  cell.parameter = code.effect.parameter;
  // A detune raises a note's period; a cell without a note keeps having none.
  if (code.raisesPeriod && cell.period != 0) ++cell.period;
  return cell;
}

// Patterns are read in turn from the current stream position, right after the sample records. All
// 64 rows are decoded even when the break list shortens the pattern, and track numbers run on from
// 1 across all patterns.
ReadResult readPatterns(Module& module, ModuleStream& stream, std::span<const std::uint8_t> header, int count) {
  std::uint16_t nextTrack = 1;
  for (int p = 1; p <= count; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    // The break list names the last row; a pattern holds 64 rows, so no break lies beyond
    // them, and patterns past the list's 128 entries play all 64.
    const int lastRow = p <= static_cast<int>(kListEntries)
                            ? std::min<int>(header[kBreakListOffset + static_cast<std::size_t>(p - 1)], kRows - 1)
                            : kRows - 1;
    // For example, a break byte of 31 gives 32 rows, and a byte of 200 is cut to 63, giving 64
    // rows.
    pattern->setRowCount(static_cast<std::uint8_t>(lastRow + 1));
    pattern->setChannelCount(kChannels);
    const auto bytes = readBytes(stream, kPatternBytes);
    if (!bytes) return LoadState::streamFailed;
    for (int c = 1; c <= kChannels; ++c) {
      TrackCells cells{};
      for (int r = 0; r < kRows; ++r) {
        // Cells are stored row by row with the channels inside each row, so row 1, channel 1
        // starts at (8+0)*3 = 24.
        const std::size_t at = static_cast<std::size_t>(r * kChannels + c - 1) * kCellBytes;
        cells[static_cast<std::size_t>(r)] = decodeCell(std::span<const std::uint8_t, kCellBytes>(bytes->data() + at, kCellBytes));
      }
      const std::uint16_t track = nextTrack++;
      if (ReadResult built = buildTrack(module, track, cells); built.failed()) return built;
      pattern->setTrackNumber(c, track);
      storeDoubledTrack(module, *pattern, c, track, kDoubledChannel, kSpatialChannels);
    }
  }
  // The count is widened to take in the copies: kDoubledChannel reaches channel 16 in mono, and
  // spatial mode uses 12 channels.
  if (module.settings().monoMode) module.channelCount = 16;
  else if (module.settings().spatialMode) module.channelCount = 12;
  return {};
}

}  // namespace

Effect669 translate669Effect(std::uint8_t effectByte) {
  const auto command = static_cast<std::uint8_t>(effectByte >> 4);
  const auto value = static_cast<std::uint8_t>(effectByte & 0x0F);
  Effect669 result;
  // Value 0 means no effect for every command, including command 3.
  if (value == 0) return result;
  switch (command) {
    case 0: result.effect = {effect::kPortaUp, value}; break;
    case 1: result.effect = {effect::kPortaDown, value}; break;
    case 2: result.effect = {effect::kTonePorta, value}; break;
    case 3: result.raisesPeriod = true; break;
    // For example, 0x43 becomes vibrato parameter 0x31.
    case 4: result.effect = {effect::kVibrato, static_cast<std::uint8_t>(value * 16 + 1)}; break;  // speed v, depth 1
    case 5: result.effect = {effect::kSetSpeed, value}; break;
    // Commands 6 to 15 produce no effect.
    default: break;
  }
  return result;
}

ReadResult read669(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  // The format is recorded before the signature check, so it is set even when the result is none.
  module.formatId = FormatId::composer669;
  if (!is669(header)) return LoadState::none;
  module.setTitle(module.fileName());
  module.initialSpeed = kInitialSpeed;
  module.initialTempo = kInitialTempo;
  module.channelCount = kChannels;
  readOrders(module, header);

  const int sampleCount = header[kSampleCountOffset];
  const int patternCount = header[kPatternCountOffset];
  // The order matters: sample records, then the patterns that follow them directly, then the
  // sample data that follows the patterns. Each step runs only if the one before it succeeded.
  ReadResult result = readSamples(module, stream, sampleCount);
  if (!result.failed()) result = readPatterns(module, stream, header, patternCount);
  if (!result.failed()) {
    for (int i = 1; i <= sampleCount; ++i) {
      Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
      // Each sample's data is loaded from wherever the stream stands, in sample number order.
      if (sample) result.keep(loadSampleAtPosition(module, stream, *sample, SampleKind::unsigned8));
    }
  }
  // This runs after the signature check on every path, including failed ones.
  dropSamplesWithoutData(module);
  return result;
}

}  // namespace brellix
