// Reads ULT modules: title and song text, sample records sized by the version, the order
// list, channel and pattern counts, pan bytes, then pattern data stored channel by channel
// as run-length packed events, and signed sample data.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "brellix/engine/effect_numbers.h"
#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/reader_support.h"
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
ReadResult readSampleRecord(Module& module, ModuleStream& stream, std::uint16_t number, std::size_t recordBytes) {
  std::array<std::uint8_t, kWideRecordBytes> bytes{};
  if (stream.read(bytes.data(), static_cast<std::uint32_t>(recordBytes)) != recordBytes) return LoadState::streamFailed;
  const std::span<const std::uint8_t, kWideRecordBytes> record(bytes);
  Sample* sample = module.sampleAt(number);
  if (!sample || !sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes))) {
    return LoadState::outOfMemory;
  }
  const std::uint32_t sizeStart = le32At<sample::kSizeStartOffset>(record);
  const std::uint32_t sizeEnd = le32At<sample::kSizeEndOffset>(record);
  // An end before the start is read as an empty sample rather than a wrapped length.
  const std::uint32_t length = sizeEnd > sizeStart ? sizeEnd - sizeStart : 0;
  if (length == 0) return {};

  SampleHeader header;
  header.length = length;
  const std::uint32_t loopStart = le32At<sample::kLoopStartOffset>(record);
  const std::uint32_t loopEnd = le32At<sample::kLoopEndOffset>(record);
  if (loopEnd <= length && loopStart <= loopEnd) {
    header.loopStart = loopStart;
    header.loopLength = loopEnd - loopStart;
  }
  header.volume = static_cast<std::uint8_t>(byteAt<sample::kVolumeOffset>(record) >> 2);
  if (!sample->setHeader(&header)) return LoadState::outOfMemory;
  return {};
}

// One pattern column as read: its cells, and for each row the row-wide command that the
// row's cell had no room for (effect 0: none).
struct Column {
  std::array<Cell, kRows> cells{};
  std::array<EffectCode, kRows> rowWide{};
};

// Decodes one pattern column of packed events from the stream (rows 0..63). Rows a repeat
// would carry past the pattern's end are dropped. False when the file ends before the column
// is complete.
bool readColumn(ModuleStream& stream, Column& column) {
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
      const auto note = *event->u8At(kNoteOffset);
      Cell cell;
      cell.period = note != 0 ? periodOfNoteIndex(note - 1u) : 0;
      cell.instrument = *event->u8At(kSampleOffset);
      const UltCellEffects effects = translateUltEffects(*event->u8At(kEffectsOffset), *event->u8At(kParameterOffset),
                                                         *event->u8At(kSecondParameterOffset), note != 0);
      cell.effect = effects.effect.effect;
      cell.parameter = effects.effect.parameter;
      cell.volume = effects.volumeColumn;
      for (unsigned k = 0; k < repeat && row < kRows; ++k) {
        column.rowWide[static_cast<std::size_t>(row)] = effects.rowWide;
        column.cells[static_cast<std::size_t>(row++)] = cell;
      }
    }
    if (used == 0) return false;  // not even one whole event left in the file
    stream.seek(start + static_cast<std::uint32_t>(used));
  }
  return true;
}

struct RowWideCommand {
  std::size_t row = 0;
  EffectCode code;
};

// A position jump, pattern break, speed or tempo acts the same from any channel: each one its
// own cell had no room for goes into the first free effect slot of the same row among the
// pattern's columns (in channel order). Those that find none are handed back.
std::vector<RowWideCommand> placeRowWideCommands(std::span<Column* const> pattern) {
  std::vector<RowWideCommand> left;
  for (Column* from : pattern) {
    for (std::size_t row = 0; row < kRows; ++row) {
      const EffectCode code = from->rowWide[row];
      if (code.effect == 0) continue;
      const auto free = std::find_if(pattern.begin(), pattern.end(), [row](Column* to) { return to->cells[row].effect == 0; });
      if (free == pattern.end()) {
        left.push_back({row, code});
        continue;
      }
      (*free)->cells[row].effect = code.effect;
      (*free)->cells[row].parameter = code.parameter;
    }
  }
  return left;
}

ReadResult readFile(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  const ByteReader header(headerBytes);
  if (!isUlt(headerBytes)) return LoadState::none;
  auto title = header.subAt(kTitleOffset, kTitleBytes);
  if (!title) return LoadState::streamFailed;
  if (!module.setTitle(fixedText(title->bytes(), kTitleBytes))) return LoadState::outOfMemory;
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.restartOrder = 1;
  const bool hasPans = versionAtLeast(headerBytes, kFirstVersionWithPans);
  const std::size_t recordBytes = versionAtLeast(headerBytes, kFirstVersionWithWideRecords) ? kWideRecordBytes : kNarrowRecordBytes;

  // The song text lines come before the sample count.
  const std::uint32_t textLines = header.u8At(kTextLineCountOffset).value_or(0);
  stream.seek(kTextOffset + textLines * kTextLineBytes);
  std::uint8_t sampleCount = 0;
  if (stream.read(&sampleCount, 1) != 1) return LoadState::streamFailed;
  for (std::uint16_t i = 1; i <= sampleCount; ++i)
    if (ReadResult record = readSampleRecord(module, stream, i, recordBytes); record.failed()) return record;

  std::array<std::uint8_t, kOrderBytes> orders{};
  std::array<std::uint8_t, 2> counts{};
  if (stream.read(orders.data(), kOrderBytes) != kOrderBytes || stream.read(counts.data(), 2) != 2) return LoadState::streamFailed;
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

  // All columns are read before the tracks are built, since a command may move to another
  // channel of its row. Columns of channels past 16 are read past and dropped.
  const unsigned keptChannels = module.channelCount;
  std::vector<Column> columns(std::size_t{keptChannels} * patterns);
  const auto columnAt = [&](unsigned c, unsigned p) -> Column& { return columns[std::size_t{c - 1} * patterns + (p - 1)]; };
  unsigned readColumns = 0;  // in file order, channel by channel
  bool complete = true;
  Column dropped;
  for (unsigned c = 1; c <= fileChannels && complete; ++c) {
    for (unsigned p = 1; p <= patterns; ++p) {
      if (!readColumn(stream, c <= keptChannels ? columnAt(c, p) : dropped)) {
        complete = false;
        break;
      }
      if (c <= keptChannels) ++readColumns;
    }
  }

  // Row-wide commands that found no free slot in their row: a pattern break ends the pattern
  // with its row, which is all it does here (play goes on at row 1 of the next order). The
  // others go into a channel of their own when the channel count is odd, where one more
  // channel leaves every channel's level as it is (levels share out over an even count).
  std::vector<std::uint8_t> rowCounts(patterns, kRows);
  const bool roomForCommandChannel = keptChannels % 2 == 1 && keptChannels < kMaxChannels;
  std::vector<Column> commandChannel(roomForCommandChannel ? patterns : 0);
  bool commandChannelUsed = false;
  std::vector<Column*> patternColumns;
  for (unsigned p = 1; p <= patterns; ++p) {
    patternColumns.clear();
    for (unsigned c = 1; c <= keptChannels; ++c)
      if ((c - 1) * patterns + (p - 1) < readColumns) patternColumns.push_back(&columnAt(c, p));
    for (const RowWideCommand& left : placeRowWideCommands(patternColumns)) {
      if (left.code.effect == effect::kPatternBreak) {
        rowCounts[p - 1] = std::min(rowCounts[p - 1], static_cast<std::uint8_t>(left.row + 1));
      } else if (roomForCommandChannel && commandChannel[p - 1].cells[left.row].effect == 0) {
        commandChannel[p - 1].cells[left.row].effect = left.code.effect;
        commandChannel[p - 1].cells[left.row].parameter = left.code.parameter;
        commandChannelUsed = true;
      }
      // Otherwise the command is lost: the row already holds a command of every channel.
    }
  }
  if (commandChannelUsed) module.channelCount = static_cast<std::uint8_t>(keptChannels + 1);

  std::uint16_t nextTrack = 1;
  const auto addTrack = [&](unsigned c, unsigned p, const Column& column) {
    TrackCells cells{};
    std::copy(column.cells.begin(), column.cells.end(), cells.begin());
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern || buildTrack(module, nextTrack, cells).failed()) return false;
    pattern->setRowCount(rowCounts[p - 1]);
    pattern->setChannelCount(module.channelCount);
    pattern->setTrackNumber(static_cast<int>(c), nextTrack++);
    return true;
  };
  for (unsigned i = 0; i < readColumns; ++i) {
    if (!addTrack(i / patterns + 1, i % patterns + 1, columns[i])) return LoadState::outOfMemory;
  }
  for (unsigned p = 1; commandChannelUsed && p <= patterns; ++p) {
    const Column& column = commandChannel[p - 1];
    if (std::all_of(column.cells.begin(), column.cells.end(), [](const Cell& cell) { return cell.effect == 0; })) continue;
    if (!addTrack(keptChannels + 1, p, column)) return LoadState::outOfMemory;
  }
  if (!complete) return LoadState::streamFailed;

  ReadResult result;
  if (fitSampleLengthsToFile(module, stream, sampleCount)) result = LoadState::streamFailed;
  result.keep(loadAllSampleData(module, stream, sampleCount, SampleKind::signed8));
  return result;
}

}  // namespace

ReadResult readUlt(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::ult;
  const ReadResult result = readFile(module, stream, header);
  if (result.code() == LoadState::streamFailed) dropSamplesWithoutData(module);
  return result;
}

}  // namespace brellix
