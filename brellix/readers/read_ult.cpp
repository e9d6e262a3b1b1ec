// Reads ULT modules: title and song text, sample records sized by the version, the order
// list, channel and pattern counts, pan bytes, then pattern data stored channel by channel
// as run-length packed events, and signed sample data.
#include <algorithm>
#include <array>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "brellix/readers/sample_fit.h"
#include "brellix/readers/ult_effect.h"
#include "formats/byte_reader.h"
#include "formats/ult_layout.h"

namespace brellix {

namespace {

using namespace formats::ult;
using formats::ByteReader;
using formats::byteAt;
using formats::fieldAt;
using formats::le32At;

constexpr unsigned kMaxChannels = 16;
// Enough for 64 events that each carry the repeat marker; a column whose events cover no
// rows (repeat count 0) is read in further windows.
constexpr std::uint32_t kColumnWindowBytes = kRows * (2 + kEventBytes);

// The version's three characters compared as text: "003" brings pan bytes, "004" wider records.
bool versionAtLeast(std::span<const std::uint8_t> header, std::string_view version) {
  for (std::size_t i = 0; i < version.size(); ++i) {
    const auto have = header[kVersionOffset + i];
    const auto want = static_cast<std::uint8_t>(version[i]);
    if (have != want) return have > want;
  }
  return true;
}

// Reads one sample record and gives the sample its name and header (data comes later).
// False when the reader must stop (loadState already set).
bool readSampleRecord(Module& module, ModuleStream& stream, std::uint16_t number, std::size_t recordBytes) {
  std::array<std::uint8_t, kWideRecordBytes> bytes{};
  if (stream.read(bytes.data(), static_cast<std::uint32_t>(recordBytes)) != recordBytes) {
    module.loadState = LoadState::streamFailed;
    return false;
  }
  const std::span<const std::uint8_t, kWideRecordBytes> record(bytes);
  Sample* sample = module.sampleAt(number);
  if (!sample || !sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes))) {
    module.loadState = LoadState::outOfMemory;
    return false;
  }
  const std::uint32_t sizeStart = le32At<sample::kSizeStartOffset>(record);
  const std::uint32_t sizeEnd = le32At<sample::kSizeEndOffset>(record);
  // An end before the start is read as an empty sample rather than a wrapped length.
  const std::uint32_t length = sizeEnd > sizeStart ? sizeEnd - sizeStart : 0;
  if (length == 0) return true;

  SampleHeader header;
  header.length = length;
  const std::uint32_t loopStart = le32At<sample::kLoopStartOffset>(record);
  const std::uint32_t loopEnd = le32At<sample::kLoopEndOffset>(record);
  if (loopEnd <= length && loopStart <= loopEnd) {
    header.loopStart = loopStart;
    header.loopLength = loopEnd - loopStart;
  }
  header.volume = static_cast<std::uint8_t>(byteAt<sample::kVolumeOffset>(record) >> 2);
  if (!sample->setHeader(&header)) {
    module.loadState = LoadState::outOfMemory;
    return false;
  }
  return true;
}

// Decodes one pattern column of packed events from the stream into `cells` (rows 0..63).
// Rows a repeat would carry past the pattern's end are dropped. False when the file ends
// before the column is complete.
bool readColumn(ModuleStream& stream, TrackCells& cells) {
  int row = 0;
  while (row < kRows) {
    const std::uint32_t start = stream.getPos();
    std::array<std::uint8_t, kColumnWindowBytes> window{};
    const std::uint32_t got = std::min(kColumnWindowBytes, stream.remaining());
    if (got == 0 || stream.read(window.data(), got) != got) return false;
    ByteReader events(std::span<const std::uint8_t>(window.data(), got));
    std::size_t used = 0;
    while (row < kRows) {
      unsigned repeat = 1;
      auto first = events.u8At(used);
      if (!first) break;
      std::size_t eventAt = used;
      if (*first == kRepeatMarker) {
        auto count = events.u8At(used + 1);
        if (!count) break;
        repeat = *count;
        eventAt = used + 2;
      }
      auto event = events.subAt(eventAt, kEventBytes);
      if (!event) break;
      used = eventAt + kEventBytes;
      const auto note = *event->u8At(0);
      Cell cell;
      cell.period = note != 0 ? periodOfNoteIndex(note - 1u) : 0;
      cell.instrument = *event->u8At(1);
      const EffectCode effect = translateUltEffect(*event->u8At(2), *event->u8At(3));
      cell.effect = effect.effect;
      cell.parameter = effect.parameter;
      for (unsigned k = 0; k < repeat && row < kRows; ++k) cells[static_cast<std::size_t>(row++)] = cell;
    }
    if (used == 0) return false;  // not even one whole event left in the file
    stream.seek(start + static_cast<std::uint32_t>(used));
  }
  return true;
}

void readFile(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  const ByteReader header(headerBytes);
  if (!isUlt(headerBytes)) {
    module.loadState = LoadState::none;
    return;
  }
  module.loadState = LoadState::loaded;
  auto title = header.subAt(kTitleOffset, kTitleBytes);
  if (!title || !module.setTitle(fixedText(title->bytes(), kTitleBytes))) {
    module.loadState = title ? LoadState::outOfMemory : LoadState::streamFailed;
    return;
  }
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.restartOrder = 1;
  const bool hasPans = versionAtLeast(headerBytes, kFirstVersionWithPans);
  const std::size_t recordBytes = versionAtLeast(headerBytes, kFirstVersionWithWideRecords) ? kWideRecordBytes : kNarrowRecordBytes;

  // The song text lines come before the sample count.
  const std::uint32_t textLines = header.u8At(kTextLineCountOffset).value_or(0);
  stream.seek(kTextOffset + textLines * kTextLineBytes);
  std::uint8_t sampleCount = 0;
  if (stream.read(&sampleCount, 1) != 1) {
    module.loadState = LoadState::streamFailed;
    return;
  }
  for (std::uint16_t i = 1; i <= sampleCount; ++i)
    if (!readSampleRecord(module, stream, i, recordBytes)) return;

  std::array<std::uint8_t, kOrderBytes> orders{};
  std::array<std::uint8_t, 2> counts{};
  if (stream.read(orders.data(), kOrderBytes) != kOrderBytes || stream.read(counts.data(), 2) != 2) {
    module.loadState = LoadState::streamFailed;
    return;
  }
  for (int i = 1; i <= static_cast<int>(kOrderBytes); ++i) {
    std::uint8_t entry = orders[static_cast<std::size_t>(i - 1)];
    if (entry != kUnusedOrder) {
      ++entry;
      module.songLength = static_cast<std::uint16_t>(i);
    }
    module.setPatternNumberAt(i, entry);
  }
  const unsigned fileChannels = counts[0] + 1u;
  const unsigned patterns = counts[1] + 1u;
  // The mixer has 16 channels: the columns of further channels are read past and dropped.
  module.channelCount = static_cast<std::uint8_t>(std::min(fileChannels, kMaxChannels));
  if (hasPans) stream.seek(stream.getPos() + fileChannels);

  std::uint16_t nextTrack = 1;
  for (unsigned c = 1; c <= fileChannels; ++c) {
    for (unsigned p = 1; p <= patterns; ++p) {
      TrackCells cells{};
      if (!readColumn(stream, cells)) {
        module.loadState = LoadState::streamFailed;
        return;
      }
      if (c > kMaxChannels) continue;
      Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
      Track* track = pattern ? module.trackAt(nextTrack) : nullptr;
      if (!track || !track->build(cells)) {
        module.loadState = LoadState::outOfMemory;
        return;
      }
      pattern->setRowCount(kRows);
      pattern->setChannelCount(module.channelCount);
      pattern->setTrackNumber(static_cast<int>(c), nextTrack++);
    }
  }

  if (fitSampleLengthsToFile(module, stream, sampleCount)) module.loadState = LoadState::streamFailed;
  loadAllSampleData(module, stream, sampleCount, SampleKind::signed8);
}

}  // namespace

void readUlt(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::ult;
  readFile(module, stream, header);
  if (module.loadState == LoadState::streamFailed) releaseHeadersWithoutData(module);
}

}  // namespace brellix
