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

namespace brellix {

namespace {

// Header (little-endian).
constexpr std::size_t kTitleAt = 4;
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kTrackCountAt = 24;
constexpr std::size_t kLastPatternAt = 26;
constexpr std::size_t kLastOrderAt = 27;
constexpr std::size_t kCommentLengthAt = 28;
constexpr std::size_t kSampleCountAt = 30;
constexpr std::size_t kChannelCountAt = 33;
constexpr std::uint32_t kSampleRecordsAt = 66;

// Sample record.
constexpr std::size_t kRecordBytes = 37;
constexpr std::size_t kNameBytes = 22;
constexpr std::size_t kLengthAt = 22;
constexpr std::size_t kLoopStartAt = 26;
constexpr std::size_t kLoopEndAt = 30;
constexpr std::size_t kVolumeAt = 35;
constexpr std::size_t kAttributeAt = 36;
constexpr std::uint8_t kSixteenBit = 1;

constexpr std::uint32_t kOrderListBytes = 128;
constexpr int kRows = 64;
constexpr std::uint32_t kTrackBytes = kRows * 3;
constexpr int kSequenceSlots = 32;
constexpr std::uint32_t kSequenceBytes = kSequenceSlots * 2;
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

MtmLayout layoutOf(const HeaderBuffer& header) {
  MtmLayout layout;
  layout.sampleCount = header[kSampleCountAt];
  layout.trackCount = static_cast<std::uint16_t>(header[kTrackCountAt] | (header[kTrackCountAt + 1] << 8));
  layout.patternCount = header[kLastPatternAt] + 1;
  const std::uint32_t comment = static_cast<std::uint32_t>(header[kCommentLengthAt] | (header[kCommentLengthAt + 1] << 8));
  layout.ordersAt = kSampleRecordsAt + kRecordBytes * static_cast<std::uint32_t>(layout.sampleCount);
  layout.tracksAt = layout.ordersAt + kOrderListBytes;
  layout.sequencesAt = layout.tracksAt + kTrackBytes * layout.trackCount;
  layout.samplesAt = layout.sequencesAt + kSequenceBytes * static_cast<std::uint32_t>(layout.patternCount) + comment;
  return layout;
}

bool readSamples(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  stream.seek(kSampleRecordsAt);
  const auto records = readBytes(stream, kRecordBytes * static_cast<std::uint32_t>(layout.sampleCount));
  if (!records) {
    module.loadState = LoadState::streamFailed;
    return false;
  }
  ByteReader reader(*records);
  for (int i = 1; i <= layout.sampleCount; ++i) {
    const auto record = *reader.record<kRecordBytes>();
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) {
      module.loadState = LoadState::outOfMemory;
      return false;
    }
    if (byteAt<kAttributeAt>(record) == kSixteenBit) {
      module.loadState = LoadState::refused;
      return false;
    }
    sample->setName(fixedText(fieldAt<0, kNameBytes>(record), kNameBytes));
    SampleHeader header;
    header.length = le32At<kLengthAt>(record);
    if (header.length == 0) continue;
    const std::uint32_t loopEnd = le32At<kLoopEndAt>(record);
    if (loopEnd <= header.length) setLoopFromEnd(header, le32At<kLoopStartAt>(record), loopEnd);
    header.volume = std::min<std::uint8_t>(byteAt<kVolumeAt>(record), 64);
    limitLoop(header);
    if (!sample->setHeader(&header)) {
      module.loadState = LoadState::outOfMemory;
      return false;
    }
  }
  return true;
}

bool readOrders(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  stream.seek(layout.ordersAt);
  const auto orders = readBytes(stream, module.songLength);
  if (!orders) {
    module.loadState = LoadState::streamFailed;
    return false;
  }
  for (int order = 1; order <= module.songLength; ++order) {
    module.setPatternNumberAt(order, static_cast<std::uint8_t>((*orders)[static_cast<std::size_t>(order - 1)] + 1));
  }
  return true;
}

bool readPatterns(Module& module, ModuleStream& stream, const MtmLayout& layout) {
  std::uint16_t nextTrack = 1;
  for (int p = 1; p <= layout.patternCount; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) {
      module.loadState = LoadState::outOfMemory;
      return false;
    }
    pattern->setRowCount(kRows);
    pattern->setChannelCount(module.channelCount);
    stream.seek(layout.sequencesAt + kSequenceBytes * static_cast<std::uint32_t>(p - 1));
    const auto sequence = readBytes(stream, kSequenceBytes);
    if (!sequence) {
      module.loadState = LoadState::streamFailed;
      return false;
    }
    ByteReader slots(*sequence);
    for (int c = 1; c <= kSequenceSlots; ++c) {
      const std::uint16_t stored = *slots.u16le();
      TrackCells cells{};
      // Track 0 is the empty track; a number past the stored tracks names nothing either.
      if (stored != 0 && stored <= layout.trackCount) {
        stream.seek(layout.tracksAt + kTrackBytes * (stored - 1u));
        const auto rows = readBytes(stream, kTrackBytes);
        if (!rows) {
          module.loadState = LoadState::streamFailed;
          return false;
        }
        for (int r = 0; r < kRows; ++r) {
          const std::uint8_t b0 = (*rows)[static_cast<std::size_t>(3 * r)];
          const std::uint8_t b1 = (*rows)[static_cast<std::size_t>(3 * r + 1)];
          const std::uint8_t b2 = (*rows)[static_cast<std::size_t>(3 * r + 2)];
          Cell& cell = cells[static_cast<std::size_t>(r)];
          const int note = b0 >> 2;
          if (note != 0) cell.period = PeriodTable[static_cast<std::size_t>(note)];
          cell.instrument = static_cast<std::uint8_t>((b0 & 3) * 16 + (b1 >> 4));
          const EffectCode code = translateModEffect(b1 & 15, b2, r, *pattern);
          cell.effect = code.effect;
          cell.parameter = code.parameter;
        }
      }
      const std::uint16_t track = nextTrack++;
      if (!buildTrack(module, track, cells)) return false;
      pattern->setTrackNumber(c, track);
    }
  }
  return true;
}

}  // namespace

void readMtm(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::mtm;
  if (!isMtm(header)) {
    module.loadState = LoadState::none;
    return;
  }
  module.loadState = LoadState::loaded;
  const MtmLayout layout = layoutOf(header);
  module.setTitle(fixedText(std::span<const std::uint8_t>(header).subspan(kTitleAt, kTitleBytes), kTitleBytes));
  module.initialSpeed = 6;
  module.initialTempo = 125;
  // The order list holds 128 entries.
  module.songLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(header[kLastOrderAt] + 1u, kOrderListBytes));
  module.restartOrder = 1;
  module.channelCount = kSequenceSlots;  // while reading: patterns get a slot per sequence entry

  if (readSamples(module, stream, layout) && readOrders(module, stream, layout) && readPatterns(module, stream, layout)) {
    stream.seek(layout.samplesAt);
    for (int i = 1; i <= layout.sampleCount; ++i) {
      Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
      if (sample) loadSampleAtPosition(module, stream, *sample, SampleKind::unsigned8);
    }
  }
  dropSamplesWithoutData(module);
  // The file's channel count, also after a failed load (which may still be played): the
  // player has 16 channels, and a module plays at least one.
  module.channelCount = static_cast<std::uint8_t>(std::clamp<int>(header[kChannelCountAt], 1, kMaxPlayedChannels));
}

}  // namespace brellix
