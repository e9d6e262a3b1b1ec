// Reads FAR modules: the header with song text, order list and pattern length table, the
// 16-channel patterns stored in pattern number order, then the sample map and each present
// sample's 48-byte record followed by its signed data.
#include <algorithm>
#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/far_effect.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "brellix/readers/sample_fit.h"
#include "formats/byte_reader.h"
#include "formats/far_layout.h"

namespace brellix {

namespace {

using namespace formats::far;
using formats::ByteReader;
using formats::byteAt;
using formats::fieldAt;
using formats::le32At;

constexpr unsigned kMaxRows = 255;                     // a pattern plays at most 255 rows
constexpr unsigned kMapSamples = kSampleMapBytes * 8;  // the map has room for 64 samples

// Order list, counts and the pattern length table that follow the song text.
struct SongTables {
  std::array<std::uint8_t, kOrderEntries> orders{};
  std::uint8_t songLength = 0;
  std::uint8_t loopTo = 0;
  std::array<std::uint16_t, kPatterns> patternBytes{};
};

bool readSongTables(ModuleStream& stream, SongTables& tables) {
  std::array<std::uint8_t, kSongTablesBytes> bytes{};
  if (stream.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) return false;
  std::copy_n(bytes.begin(), kOrderEntries, tables.orders.begin());
  tables.songLength = bytes[kSongLengthAfterText];
  tables.loopTo = bytes[kLoopToAfterText];
  const ByteReader lengths(std::span<const std::uint8_t>(bytes).subspan(kPatternLengthsAfterText));
  for (unsigned p = 0; p < kPatterns; ++p) tables.patternBytes[p] = *lengths.u16leAt(2 * p);
  return true;
}

// Patterns whose table entry is not 0, each followed by the next at its own table offset.
ReadResult readPatterns(Module& module, ModuleStream& stream, const SongTables& tables, std::uint32_t firstPattern) {
  std::uint32_t patternAt = firstPattern;
  std::uint16_t nextTrack = 1;
  std::vector<std::uint8_t> rows;
  for (unsigned p = 1; p <= kPatterns; ++p) {
    const std::uint32_t bytes = tables.patternBytes[p - 1];
    if (bytes == 0) continue;
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    // Rows past 255 do not fit a pattern and are dropped.
    const std::uint32_t rowCount = std::min((bytes > kPatternHeadBytes ? bytes - kPatternHeadBytes : 0) / kRowBytes,
                                            static_cast<std::uint32_t>(kMaxRows));
    rows.assign(rowCount * kRowBytes, 0);
    stream.seek(patternAt + kPatternHeadBytes);
    if (stream.read(rows.data(), static_cast<std::uint32_t>(rows.size())) != rows.size()) {
      return LoadState::streamFailed;
    }
    pattern->setRowCount(static_cast<std::uint8_t>(rowCount));
    pattern->setChannelCount(kChannels);
    for (unsigned c = 0; c < kChannels; ++c) {
      TrackCells cells{};
      for (std::uint32_t r = 0; r < rowCount; ++r) {
        const std::uint8_t* b = rows.data() + r * kRowBytes + c * kCellBytes;
        Cell& cell = cells[r];
        // Note 1 is the table's 856, the period the converter writes as note 1.
        cell.period = b[0] != 0 ? periodOfNoteIndex(b[0] + 11u) : 0;
        // Slot 0 is the first sample: with a note, instrument byte 0 names sample 1.
        if (b[0] != 0 || b[1] != 0) cell.instrument = static_cast<std::uint8_t>(b[1] + 1);
        const EffectCode effect = translateFarEffect(b[3]);
        cell.effect = effect.effect;
        cell.parameter = effect.parameter;
      }
      if (ReadResult built = buildTrack(module, nextTrack, cells); built.failed()) return built;
      pattern->setTrackNumber(static_cast<int>(c + 1), nextTrack++);
    }
    patternAt += bytes;
  }
  stream.seek(patternAt);
  return {};
}

// The samples the map names, each record followed by its data. A sample cut short by the
// file's end is the last one read.
ReadResult readSamples(Module& module, ModuleStream& stream) {
  std::array<std::uint8_t, kSampleMapBytes> map{};
  if (stream.read(map.data(), kSampleMapBytes) != kSampleMapBytes) return LoadState::streamFailed;
  for (unsigned s = 1; s <= kMapSamples; ++s) {
    if ((map[(s - 1) / 8] >> ((s - 1) % 8) & 1) == 0) continue;
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(s));
    if (!sample) return LoadState::outOfMemory;
    std::array<std::uint8_t, kSampleRecordBytes> bytes{};
    if (stream.read(bytes.data(), kSampleRecordBytes) != kSampleRecordBytes) return LoadState::streamFailed;
    const std::span<const std::uint8_t, kSampleRecordBytes> record(bytes);
    if (byteAt<sample::kTypeOffset>(record) != 0) return LoadState::refused;  // 16-bit samples are not played
    if (!sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes))) {
      return LoadState::outOfMemory;
    }
    const std::uint32_t length = le32At<sample::kLengthOffset>(record);
    if (length == 0) continue;
    SampleHeader header;
    header.length = length;
    const std::uint8_t v = byteAt<sample::kVolumeOffset>(record);
    header.volume = static_cast<std::uint8_t>((v & 0x0F) * 16 + (v >> 4) * 4 + 1);
    const std::uint32_t repeatStart = le32At<sample::kRepeatStartOffset>(record);
    const std::uint32_t repeatEnd = le32At<sample::kRepeatEndOffset>(record);
    if (repeatEnd <= length && repeatStart <= repeatEnd) {
      header.loopStart = repeatStart;
      header.loopLength = repeatEnd - repeatStart;
    }
    // Data cut short by the file's end is kept as far as it goes.
    const bool cut = length > stream.remaining();
    if (cut) cutSampleLength(header, stream.remaining());
    if (header.length > 0) {
      if (ReadResult data = loadSampleData(module, stream, header, SampleKind::signed8); data.failed()) return data;
      if (!sample->setHeader(&header)) return LoadState::outOfMemory;
    }
    if (cut) return LoadState::streamFailed;
  }
  return {};
}

}  // namespace

ReadResult readFar(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  module.formatId = FormatId::far;
  const ByteReader header(headerBytes);
  if (!isFar(headerBytes)) return LoadState::none;
  auto songName = header.subAt(kSongNameOffset, kSongNameBytes);
  const auto headerLength = header.u16leAt(kHeaderLengthOffset);
  const auto defaultTempo = header.u8At(kDefaultTempoOffset);
  const auto songTextLength = header.u16leAt(kSongTextLengthOffset);
  if (!songName || !headerLength || !defaultTempo || !songTextLength) return LoadState::streamFailed;
  if (!module.setTitle(fixedText(songName->bytes(), kSongNameBytes))) return LoadState::outOfMemory;
  module.channelCount = kChannels;
  module.initialSpeed = *defaultTempo;  // used directly as ticks per row
  module.initialTempo = 80;

  stream.seek(kSongTextOffset + *songTextLength);
  SongTables tables;
  if (!readSongTables(stream, tables)) return LoadState::streamFailed;
  module.songLength = tables.songLength;
  for (unsigned k = 1; k <= kOrderEntries; ++k) {
    std::uint8_t entry = tables.orders[k - 1];
    if (k <= module.songLength && entry != 0xFF) ++entry;
    module.setPatternNumberAt(static_cast<int>(k), entry);
  }
  module.restartOrder = static_cast<std::uint16_t>(tables.loopTo + 1);

  if (ReadResult patterns = readPatterns(module, stream, tables, *headerLength); patterns.failed()) return patterns;
  return readSamples(module, stream);
}

}  // namespace brellix
