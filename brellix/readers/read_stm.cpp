// Reads STM modules: header, 31 sample records, order list, 4-channel patterns and signed
// sample data.
#include "brellix/readers/read_stm.h"

#include <algorithm>

#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "formats/stm_layout.h"

namespace brellix {

namespace {

using namespace formats::stm;
using formats::byteAt;
using formats::fieldAt;
using formats::le16At;

// A sample's rate is this numerator over the record's rate word, so a record rate equal to it
// plays unscaled.
constexpr std::uint16_t kRateNumerator = 8448;
// Decoded volumes above 64 mean the cell sets no volume.
constexpr int kNoVolumeAbove = 64;

// For channels 1 to 4, the channel number handed to storeDoubledTrack along with kSpatialChannels:
// channel 1 gives 6, channel 2 gives 5.
constexpr int kDoubledChannel[kChannels] = {6, 5, 8, 7};
constexpr int kSpatialChannels = 2;

// The song length is one past the last entry below kFirstNotOrder; if that is index 5, the length
// is 6. Stored pattern numbers are one more than the entry, so entry 0 becomes pattern 1.
void readOrders(Module& module, std::span<const std::uint8_t> header) {
  int songLength = 0;
  for (int i = 0; i < kOrderEntries; ++i) {
    if (header[kOrderListOffset + static_cast<std::size_t>(i)] < kFirstNotOrder) songLength = i + 1;
  }
  module.songLength = static_cast<std::uint16_t>(songLength);
  module.restartOrder = 1;
  for (int order = 1; order <= songLength; ++order) {
    module.setPatternNumberAt(order, static_cast<std::uint8_t>(header[kOrderListOffset + static_cast<std::size_t>(order - 1)] + 1));
  }
}

// Every sample gets its name, but one of length 0 gets no header, so readSampleData skips it.
ReadResult readSamples(Module& module, std::span<const std::uint8_t> header) {
  for (int i = 1; i <= kSampleCount; ++i) {
    const std::size_t at = kSampleRecordsOffset + kSampleRecordBytes * static_cast<std::size_t>(i - 1);
    const auto record = std::span<const std::uint8_t, kSampleRecordBytes>(header.data() + at, kSampleRecordBytes);
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes));
    SampleHeader sampleHeader;
    sampleHeader.length = le16At<sample::kLengthOffset>(record);
    if (sampleHeader.length == 0) continue;
    const std::uint16_t loopStart = le16At<sample::kLoopStartOffset>(record), loopEnd = le16At<sample::kLoopEndOffset>(record);
    // A loop start of 0 with a loop end of kNoLoopEnd marks a sample with no loop.
    if (!(loopStart == 0 && loopEnd == sample::kNoLoopEnd)) setLoopFromEnd(sampleHeader, loopStart, loopEnd);
    sampleHeader.volume = std::min<std::uint8_t>(byteAt<sample::kVolumeOffset>(record), 64);
    sampleHeader.rateNumerator = kRateNumerator;
    const std::uint16_t rate = le16At<sample::kRateOffset>(record);
    sampleHeader.rateDenominator = rate != 0 ? rate : kRateNumerator;  // rate 0: unscaled, never a division by 0
    // The loop is clamped only after the length and loop are both set.
    limitLoop(sampleHeader);
    if (!sample->setHeader(&sampleHeader)) return LoadState::outOfMemory;
  }
  return {};
}

Cell decodeCell(std::span<const std::uint8_t> bytes, int row, Pattern& pattern) {
  Cell cell;
  const std::uint8_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
  // A note byte holds the octave in its high nibble and the semitone in its low one: 0x23 gives
  // note 2*12+3 = 27. When either is out of range, the period stays 0 but the instrument is still
  // taken from the top five bits of b1.
  if (b0 != kEmptyNote) {
    const int octave = b0 >> 4, semitone = b0 & 15;
    if (octave <= 7 && semitone <= 11) cell.period = periodOfNote(octave * 12 + semitone);
    cell.instrument = static_cast<std::uint8_t>(b1 >> 3);
  }
  // The volume's low three bits are in b1 and its high bits in b2's high nibble. With b1=0x0B and
  // b2=0x40 it is 4*8+3 = 35, stored as 36, and both 63 and 64 store 64.
  const int volume = (b2 >> 4) * 8 + (b1 & 7);
  if (volume <= kNoVolumeAbove) cell.volume = static_cast<std::uint8_t>(std::min(volume + 1, 64));
  const EffectCode code = translateStmEffect(b2 & 15, b3);
  cell.effect = code.effect;
  cell.parameter = code.parameter;
  // A break or jump cuts the pattern to end at its row. The check only ever shortens the pattern,
  // so a later ending effect cannot lengthen it again.
  if (endsPattern(code.effect) && pattern.rowCount() > row + 1) pattern.setRowCount(static_cast<std::uint8_t>(row + 1));
  return cell;
}

// Each channel of each pattern becomes its own track, numbered from 1 in order across all
// patterns.
ReadResult readPatterns(Module& module, ModuleStream& stream, int count) {
  stream.seek(kPatternsOffset);
  std::uint16_t nextTrack = 1;
  for (int p = 1; p <= count; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    pattern->setRowCount(kRows);
    pattern->setChannelCount(kChannels);
    const auto bytes = readBytes(stream, kPatternBytes);
    if (!bytes) return LoadState::streamFailed;
    for (int c = 1; c <= kChannels; ++c) {
      TrackCells cells{};
      for (int r = 0; r < kRows; ++r) {
        // Pattern bytes are row by row: the cell of row r and channel c starts at (r*kChannels +
        // c-1) cell widths.
        const std::size_t at = static_cast<std::size_t>(r * kChannels + c - 1) * kCellBytes;
        cells[static_cast<std::size_t>(r)] = decodeCell(std::span<const std::uint8_t>(*bytes).subspan(at, kCellBytes), r, *pattern);
      }
      const std::uint16_t track = nextTrack++;
      if (ReadResult built = buildTrack(module, track, cells); built.failed()) return built;
      pattern->setTrackNumber(c, track);
      storeDoubledTrack(module, *pattern, c, track, kDoubledChannel, kSpatialChannels);
    }
  }
  // The module's channel count is changed only after all tracks exist: 8 in mono mode, 6 in
  // spatial mode, otherwise it stays at kChannels.
  if (module.settings().monoMode) module.channelCount = 8;
  else if (module.settings().spatialMode) module.channelCount = 6;
  return {};
}

// Each sample's data starts at the paragraph its record names. A record that names no place
// after the patterns (older writers leave the word 0) has its data right after the previous
// sample's, the first one right after the patterns.
ReadResult readSampleData(Module& module, ModuleStream& stream, std::span<const std::uint8_t> header, int patternCount) {
  ReadResult result;
  const std::uint32_t patternsEnd = kPatternsOffset + kPatternBytes * static_cast<std::uint32_t>(patternCount);
  std::uint32_t next = patternsEnd;
  for (int i = 1; i <= kSampleCount; ++i) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    // Samples without a header hold no data in the file and leave `next` where it is.
    if (!sample || !sample->header()) continue;
    const std::size_t at = kSampleRecordsOffset + kSampleRecordBytes * static_cast<std::size_t>(i - 1);
    const auto record = std::span<const std::uint8_t, kSampleRecordBytes>(header.data() + at, kSampleRecordBytes);
    const std::uint32_t named = std::uint32_t{le16At<sample::kDataParagraphOffset>(record)} * kParagraphBytes;
    // A named offset counts only if it lies at or after the patterns and inside the file, so a
    // word of 0 falls back to `next`.
    const bool namesPlace = named >= patternsEnd && named < stream.getSize();
    stream.seek(namesPlace ? named : next);
    result.keep(loadSampleAtPosition(module, stream, *sample, SampleKind::signed8));
    // The next sample that names no place starts where this one's data ended.
    next = stream.getPos();
  }
  return result;
}

}  // namespace

// Commands 9, 11 and above go to unrecognisedEffect, with the parameter passed on unchanged.
EffectCode translateStmEffect(std::uint8_t command, std::uint8_t parameter) {
  switch (command) {
    case 0: return {effect::kNone, parameter};
    case 1: return {effect::kSetSpeed, static_cast<std::uint8_t>(parameter >> 4)};  // A: speed in the high nibble
    case 2: return {effect::kPositionJump, oneBasedOrder(parameter)};              // B
    case 3: return {effect::kPatternBreak, parameter};                             // C
    case 4: return {effect::kVolumeSlide, parameter};                              // D
    case 5: return {effect::kPortaDown, parameter};                                // E
    case 6: return {effect::kPortaUp, parameter};                                  // F
    case 7: return {effect::kTonePorta, parameter};                                // G
    case 8: return {effect::kVibrato, parameter};                                  // H
    case 10: return {effect::kArpeggio, parameter};                                // J
    default: return {unrecognisedEffect(command), parameter};
  }
}

ReadResult readStm(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::stm;
  if (!isStm(header)) return LoadState::none;
  module.setTitle(fixedText(headerRecord<kTitleOffset, kTitleBytes>(header), kTitleBytes));
  // A global volume of 64 is stored as 63; any other value is kept as read.
  module.reserved = header[kGlobalVolumeOffset] == 64 ? 63 : header[kGlobalVolumeOffset];
  module.effectsOnRowTick = true;
  module.initialSpeed = static_cast<std::uint8_t>(header[kSpeedOffset] >> 4);
  module.initialTempo = 125;
  module.channelCount = kChannels;
  // The orders come only from the header, so they are set before any stream read.
  readOrders(module, header);
  const int patternCount = header[kPatternCountOffset];
  // Each later step runs only if the earlier ones succeeded. Sample data needs the headers that
  // readSamples sets and the stream position after the patterns.
  ReadResult result = readSamples(module, header);
  if (!result.failed()) result = readPatterns(module, stream, patternCount);
  if (!result.failed()) result = readSampleData(module, stream, header, patternCount);
  // Runs even after a failure, so samples whose data never loaded are dropped.
  dropSamplesWithoutData(module);
  return result;
}

}  // namespace brellix
