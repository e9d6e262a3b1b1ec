// Reads MTM modules: header, 37-byte sample records, order list, stored tracks of 64 rows,
// one 32-entry track sequence per pattern, a comment and unsigned sample data. Stored tracks
// that several patterns share become separate tracks of the model.
#include <algorithm>

#include "brellix/engine/pitch_tables.h"
#include "brellix/model/module.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/mod_effect.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "formats/mtm_layout.h"

namespace brellix {

namespace {

using namespace formats::mtm;
using formats::ByteReader;
using formats::byteAt;
using formats::fieldAt;
using formats::le16At;
using formats::le32At;

constexpr int kMaxPlayedChannels = 16;

struct MtmLayout {
  int sampleCount = 0;
  std::uint16_t trackCount = 0;
  int patternCount = 0;
  std::uint32_t ordersAt = 0;
  std::uint32_t tracksAt = 0;
  std::uint32_t sequencesAt = 0;
  std::uint32_t samplesAt = 0;
};

// Every offset comes from the header's counts alone, each section starting where the one before
// ends. For example, 3 sample records of 37 bytes put the order list 111 bytes after
// kSampleRecordsOffset, and the stored tracks kOrderListBytes after that.
MtmLayout layoutOf(const HeaderBuffer& header) {
  const auto fields = headerRecord<0, kSampleRecordsOffset>(header);
  MtmLayout layout;
  layout.sampleCount = byteAt<kSampleCountOffset>(fields);
  layout.trackCount = le16At<kTrackCountOffset>(fields);
  // The header byte holds the last pattern's index, so 0 still means one pattern.
  layout.patternCount = byteAt<kLastPatternOffset>(fields) + 1;
  // The comment lies between the sequences and the sample data, and the layout only skips over it.
  const std::uint32_t comment = le16At<kCommentLengthOffset>(fields);
  layout.ordersAt = kSampleRecordsOffset + kSampleRecordBytes * static_cast<std::uint32_t>(layout.sampleCount);
  layout.tracksAt = layout.ordersAt + kOrderListBytes;
  layout.sequencesAt = layout.tracksAt + kTrackBytes * layout.trackCount;
  layout.samplesAt = layout.sequencesAt + kSequenceBytes * static_cast<std::uint32_t>(layout.patternCount) + comment;
  return layout;
}

// All records are read as one block, so each record() below stays within the bytes read. A single
// 16-bit sample refuses the whole module.
ReadResult readSamples(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  stream.seek(kSampleRecordsOffset);
  const auto records = readBytes(stream, kSampleRecordBytes * static_cast<std::uint32_t>(layout.sampleCount));
  if (!records) return LoadState::streamFailed;
  ByteReader reader(*records);
  for (int i = 1; i <= layout.sampleCount; ++i) {
    const auto record = *reader.record<kSampleRecordBytes>();
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    if (byteAt<sample::kAttributeOffset>(record) == sample::kSixteenBit) return LoadState::refused;
    sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes));
    SampleHeader header;
    header.length = le32At<sample::kLengthOffset>(record);
    // An empty sample keeps its name but gets no header.
    if (header.length == 0) continue;
    const std::uint32_t loopEnd = le32At<sample::kLoopEndOffset>(record);
    // A loop end past the sample's end leaves the sample unlooped rather than cut.
    if (loopEnd <= header.length) setLoopFromEnd(header, le32At<sample::kLoopStartOffset>(record), loopEnd);
    header.volume = std::min<std::uint8_t>(byteAt<sample::kVolumeOffset>(record), 64);
    limitLoop(header);
    if (!sample->setHeader(&header)) return LoadState::outOfMemory;
  }
  return {};
}

// readMtm must cap songLength at the order list's size first, so these bytes never run into the
// tracks. Stored entries are 0-based and become 1-based pattern numbers.
ReadResult readOrders(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  stream.seek(layout.ordersAt);
  const auto orders = readBytes(stream, module.songLength);
  if (!orders) return LoadState::streamFailed;
  for (int order = 1; order <= module.songLength; ++order) {
    module.setPatternNumberAt(order, static_cast<std::uint8_t>((*orders)[static_cast<std::size_t>(order - 1)] + 1));
  }
  return {};
}

// Every slot of every pattern builds a fresh model track in slot order, even for an empty slot. A
// stored track that several slots share is read again from the file each time.
ReadResult readPatterns(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  std::uint16_t nextTrack = 1;
  for (int p = 1; p <= layout.patternCount; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    pattern->setRowCount(kRows);
    pattern->setChannelCount(module.channelCount);
    stream.seek(layout.sequencesAt + kSequenceBytes * static_cast<std::uint32_t>(p - 1));
    // The whole sequence is read before the track seeks move the stream away from it.
    const auto sequence = readBytes(stream, kSequenceBytes);
    if (!sequence) return LoadState::streamFailed;
    ByteReader slots(*sequence);
    for (int c = 1; c <= kSequenceSlots; ++c) {
      const std::uint16_t stored = *slots.u16le();
      TrackCells cells{};
      // Track 0 is the empty track; a number past the stored tracks names nothing either.
      if (stored != 0 && stored <= layout.trackCount) {
        stream.seek(layout.tracksAt + kTrackBytes * (stored - 1u));
        const auto rows = readBytes(stream, kTrackBytes);
        if (!rows) return LoadState::streamFailed;
        for (int r = 0; r < kRows; ++r) {
          const std::size_t at = static_cast<std::size_t>(r) * kRowBytes;
          // A row's first byte holds a 6-bit note and the instrument's high 2 bits. The second
          // holds the instrument's low 4 bits and the effect command, and the third the parameter.
          // For example, b0 = 0x25 and b1 = 0x3C give note 9, instrument 1 * 16 + 3 = 19 and
          // command 12.
          const std::uint8_t b0 = (*rows)[at], b1 = (*rows)[at + 1], b2 = (*rows)[at + 2];
          Cell& cell = cells[static_cast<std::size_t>(r)];
          const int note = b0 >> 2;
          // Note 0 leaves the period at 0, that is, no note.
          if (note != 0) cell.period = PeriodTable[static_cast<std::size_t>(note)];
          cell.instrument = static_cast<std::uint8_t>((b0 & 3) * 16 + (b1 >> 4));
          const EffectCode code = translateModEffect(b1 & 15, b2, r, *pattern);
          cell.effect = code.effect;
          cell.parameter = code.parameter;
        }
      }
      const std::uint16_t track = nextTrack++;
      if (ReadResult built = buildTrack(module, track, cells); built.failed()) return built;
      pattern->setTrackNumber(c, track);
    }
  }
  return {};
}

}  // namespace

ReadResult readMtm(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::mtm;
  // Without the MTM signature the file is not this format, and only formatId has been set.
  if (!isMtm(header)) return LoadState::none;
  const MtmLayout layout = layoutOf(header);
  module.setTitle(fixedText(headerRecord<kTitleOffset, kTitleBytes>(header), kTitleBytes));
  module.initialSpeed = 6;
  module.initialTempo = 125;
  // The order list holds 128 entries.
  module.songLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(header[kLastOrderOffset] + 1u, kOrderListBytes));
  // Orders are 1-based, so play restarts at the first order.
  module.restartOrder = 1;
  module.channelCount = kSequenceSlots;  // while reading: patterns get a slot per sequence entry

  // Each step runs only if the one before did not fail. The steps go records, orders, patterns,
  // then sample data read in sample order from samplesAt.
  ReadResult result = readSamples(module, stream, layout);
  if (!result.failed()) result = readOrders(module, stream, layout);
  if (!result.failed()) result = readPatterns(module, stream, layout);
  if (!result.failed()) {
    stream.seek(layout.samplesAt);
    for (int i = 1; i <= layout.sampleCount; ++i) {
      Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
      // The loop goes on past a failed sample, and keep folds each outcome into result.
      if (sample) result.keep(loadSampleAtPosition(module, stream, *sample, SampleKind::unsigned8));
    }
  }
  // This runs whether or not loading failed.
  dropSamplesWithoutData(module);
  // The file's channel count, also after a failed load (which may still be played): the
  // player has 16 channels, and a module plays at least one.
  module.channelCount = static_cast<std::uint8_t>(std::clamp<int>(header[kChannelCountOffset], 1, kMaxPlayedChannels));
  return result;
}

}  // namespace brellix
