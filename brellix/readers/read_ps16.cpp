// Reads "PS16" modules: a 747-byte header with title, order list and 31 sample records,
// patterns whose bodies hold one event list per channel, then delta-coded sample data.
#include <algorithm>
#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/mod_effect.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "brellix/readers/sample_fit.h"
#include "formats/byte_reader.h"
#include "formats/ps16_layout.h"

namespace brellix {

namespace {

using namespace formats::ps16;
using formats::ByteReader;

// A track holds row indices 0..254: a pattern plays at most 255 rows.
constexpr unsigned kRowLimit = 255;

// Gives samples 1..31 their headers from the records in the header buffer.
ReadResult readSampleRecords(Module& module, const ByteReader& header) {
  for (std::uint16_t i = 1; i <= kSampleCount; ++i) {
    Sample* sample = module.sampleAt(i);
    if (!sample) return LoadState::outOfMemory;
    auto bytes = header.subAt(kSampleRecordsOffset + kSampleRecordStride * (i - 1u), kSampleRecordBytes);
    if (!bytes) continue;
    const std::uint32_t length = *bytes->u16leAt(sample::kLengthOffset);
    if (length == 0) continue;
    SampleHeader sampleHeader;
    sampleHeader.length = length;
    sampleHeader.loopLength = std::min(*bytes->u32leAt(sample::kLoopLengthOffset), length);
    sampleHeader.loopStart = std::min(*bytes->u32leAt(sample::kLoopStartOffset), length - sampleHeader.loopLength);
    sampleHeader.volume = std::min<std::uint8_t>(*bytes->u8At(sample::kVolumeOffset), 64);
    if (!sample->setHeader(&sampleHeader)) return LoadState::outOfMemory;
  }
  return {};
}

// Decodes one channel's event list from `body` at its position (left after the list's end
// byte). Row numbers count from 0: an event at row r fills row index r, and a break or jump
// there ends the pattern with that row.
void readChannelList(ByteReader& body, Pattern& pattern, TrackCells& cells) {
  unsigned nextRow = 0;
  while (true) {
    auto first = body.u8();
    if (!first || *first == kListEnd) return;
    unsigned row = nextRow;
    std::uint8_t noteByte = *first;
    if (*first < kShortEventFlag) {
      row = *first;
      auto note = body.u8();
      if (!note) return;
      noteByte = *note;
    }
    auto command = body.u8();
    auto parameter = body.u8();
    if (!command || !parameter) return;
    nextRow = row + 1;
    if (row >= kRowLimit) continue;
    const unsigned note = noteByte & 0x3F;
    Cell& cell = cells[row];
    cell.period = note != 0 ? periodOfNoteIndex(note - 1) : 0;
    cell.instrument = static_cast<std::uint8_t>(((noteByte & 0x40) >> 2) | (*command >> 4));
    const EffectCode effect =
        translateModEffect(static_cast<std::uint8_t>(*command & 0x0F), *parameter, static_cast<int>(row), pattern);
    cell.effect = effect.effect;
    cell.parameter = effect.parameter;
  }
}

}  // namespace

ReadResult readPs16(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  module.formatId = FormatId::ps16;
  const ByteReader header(headerBytes);
  if (!isPs16(headerBytes)) return LoadState::none;
  auto title = header.subAt(kTitleOffset, kTitleBytes);
  auto orders = header.subAt(kOrdersOffset, kOrderEntries);
  if (!title || !orders || header.size() < kPatternsOffset) return LoadState::streamFailed;
  if (!module.setTitle(fixedText(title->bytes(), kTitleBytes))) return LoadState::outOfMemory;
  module.channelCount = kChannels;
  module.initialSpeed = 6;
  module.initialTempo = 125;
  // Only 128 order entries exist: a longer song length is cut to them.
  module.songLength = std::min<std::uint16_t>(*header.u8At(kSongLengthOffset), kOrderEntries);
  module.restartOrder = 1;
  for (std::size_t i = 0; i < kOrderEntries; ++i) {
    std::uint8_t entry = *orders->u8At(i);
    if (i < module.songLength && entry != 0xFF) ++entry;
    module.setPatternNumberAt(static_cast<int>(i + 1), entry);
  }

  stream.seek(kPatternsOffset);
  const unsigned patternCount = *header.u8At(kPatternCountOffset);
  std::uint16_t nextTrack = 1;
  std::vector<std::uint8_t> body;
  for (unsigned p = 1; p <= patternCount; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    std::array<std::uint8_t, kPatternHeadBytes> patternHeader{};
    if (stream.read(patternHeader.data(), kPatternHeadBytes) != kPatternHeadBytes) return LoadState::streamFailed;
    const unsigned size = patternHeader[0] | (patternHeader[1] << 8);
    body.assign(size > kPatternHeadBytes ? size - kPatternHeadBytes : 0, 0);
    if (stream.read(body.data(), static_cast<std::uint32_t>(body.size())) != body.size()) return LoadState::streamFailed;
    pattern->setRowCount(patternHeader[2]);
    pattern->setChannelCount(kChannels);
    ByteReader lists(body);
    for (unsigned c = 1; c <= kChannels; ++c) {
      TrackCells cells{};
      readChannelList(lists, *pattern, cells);
      if (ReadResult built = buildTrack(module, nextTrack, cells); built.failed()) return built;
      pattern->setTrackNumber(static_cast<int>(c), nextTrack++);
    }
  }

  if (ReadResult records = readSampleRecords(module, header); records.failed()) return records;
  ReadResult result;
  if (fitSampleLengthsToFile(module, stream, kSampleCount)) result = LoadState::streamFailed;
  result.keep(loadAllSampleData(module, stream, kSampleCount, SampleKind::delta));
  return result;
}

}  // namespace brellix
