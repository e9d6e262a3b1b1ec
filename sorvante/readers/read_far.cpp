// The FAR reader: a header with the song text, the 256-entry order list and the pattern length
// table; patterns of 16-channel rows from the header length on; then the sample map and, for
// each sample it names, a 48-byte record and its signed data (8-bit, or 16-bit of which the high
// bytes are kept). The samples come after the patterns in the file, so they are read first. The song's default tempo is its speed, and it
// plays at tempo 80; the file's panning map is not used.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/far_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace far = formats::far;
namespace code = soundkit::code;

constexpr std::uint8_t kTempo = 80;
constexpr std::uint16_t kRate = 8368;
constexpr std::uint8_t kFirstNote = 47;
constexpr int kInstrumentSlots = 64;
constexpr int kRows = 64;

void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, far::kSampleRecordBytes> record) {
  namespace sample = far::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < 31 && record[i] != 0; ++i) instrument.name[i] = static_cast<char>(record[i]);
  instrument.rateHz = kRate;
  const std::uint8_t b = formats::byteAt<sample::kVolumeOffset>(record);
  instrument.volume = static_cast<std::uint8_t>((b & 15) * 16 + (b >> 4) * 4 + 1);
  instrument.length = formats::le32At<sample::kLengthOffset>(record);
  instrument.loopStart = formats::le32At<sample::kRepeatStartOffset>(record);
  instrument.loopEnd = formats::le32At<sample::kRepeatEndOffset>(record);
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

void convertColumn(ReaderContext& context, const std::uint8_t* rows, int rowCount, int channel, TrackColumn& column) {
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  for (int r = 0; r < rowCount; ++r) {
    const auto row = static_cast<std::uint8_t>(r);
    const std::uint8_t* b = rows + r * far::kRowBytes + channel * far::kCellBytes;
    const int note = b[0] == 0 ? 0 : b[0] + kFirstNote;
    const bool hasNote = note != 0 && note <= code::kLastNote;
    const std::uint8_t instrument = b[1];
    std::uint8_t effect = b[3] >> 4;
    const std::uint8_t parameter = b[3] & 15;
    if (hasNote && instrument < kInstrumentSlots && instrument != lastInstrument) {
      column.addInstrument(context, row, instrument);
      lastInstrument = instrument;
    }
    if (effect == 3) {
      column.add(row, code::kTonePortamento, parameter);
      effect = 0;
    }
    if (hasNote) column.add(row, static_cast<std::uint8_t>(note), soundkit::kKeepVolume);
    switch (effect) {
      case 0x1: column.add(row, code::kPortamento, static_cast<std::int8_t>(-parameter)); break;
      case 0x2: column.add(row, code::kPortamento, parameter); break;
      case 0x4: column.add(row, code::kRetrigger, parameter); break;
      case 0x5: column.add(row, code::kVibrato, parameter); break;
      case 0x7: column.add(row, code::kFineVolumeSlide, parameter); break;
      case 0x8: column.add(row, code::kFineVolumeSlide, static_cast<std::int8_t>(-parameter)); break;
      case 0xC: column.add(row, code::kSampleOffset, parameter); break;
      case 0xF: column.add(row, parameter != 0 ? code::kSetSpeed : code::kSetTempo, parameter); break;
    }
  }
  // A short pattern ends after its last row.
  if (rowCount < kRows) column.add(static_cast<std::uint8_t>(std::max(rowCount - 1, 0)), code::kPatternBreak, std::uint8_t{0});
}

// A 16-bit sample's data as 8-bit data: the high byte of each little-endian frame. Its length and
// loop, which the record counts in bytes, become frames.
std::int16_t load16BitSample(ReaderContext& context, std::uint8_t index) {
  soundkit::InstrumentRecord& instrument = context.module.instruments[index];
  std::vector<std::uint8_t> raw(std::min(instrument.length, context.file.bytesLeft()));
  const std::uint32_t got = context.file.readSome(raw);
  instrument.length /= 2;
  instrument.loopStart /= 2;
  instrument.loopEnd /= 2;
  std::vector<std::uint8_t> high(got / 2);
  for (std::size_t i = 0; i < high.size(); ++i) high[i] = raw[2 * i + 1];
  return storeSample(context, index, high, true);
}

}  // namespace

std::int16_t readFar(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kTempo;

  std::array<std::uint8_t, far::kSongTextOffset> headerBytes{};
  if (!context.file.read(headerBytes)) return load::kFileFailed;
  const std::span<const std::uint8_t, far::kSongTextOffset> header(headerBytes);
  module.speed = formats::byteAt<far::kDefaultTempoOffset>(header);
  const std::uint32_t firstPattern = formats::le16At<far::kHeaderLengthOffset>(header);
  const std::uint16_t textLength = formats::le16At<far::kSongTextLengthOffset>(header);
  std::vector<std::uint8_t> tables(far::kSongTablesBytes);
  if (!context.file.seek(far::kSongTextOffset + textLength) || !context.file.read(tables)) return load::kFileFailed;
  const std::uint8_t* orders = tables.data();
  const std::uint8_t songLength = tables[far::kSongLengthAfterText];
  const int patterns = *std::max_element(orders, orders + far::kOrderEntries) + 1;
  std::array<std::uint16_t, far::kPatterns> lengths{};
  std::uint32_t patternBytes = 0;
  for (unsigned p = 0; p < far::kPatterns; ++p) {
    lengths[p] = static_cast<std::uint16_t>(tables[far::kPatternLengthsAfterText + 2 * p] | (tables[far::kPatternLengthsAfterText + 2 * p + 1] << 8));
    patternBytes += lengths[p];
  }

  // Samples, after every pattern the length table counts.
  std::array<std::uint8_t, far::kSampleMapBytes> map{};
  if (!context.file.seek(firstPattern + patternBytes) || !context.file.read(map)) return load::kFileFailed;
  if (std::int16_t r = context.allocateInstruments(kInstrumentSlots, kInstrumentSlots); r != load::kLoaded) return r;
  std::int16_t sampleResult = load::kLoaded;
  for (int i = 0; i < kInstrumentSlots && sampleResult == load::kLoaded; ++i) {
    if (!(map[i / 8] & (1 << (i % 8)))) continue;
    std::array<std::uint8_t, far::kSampleRecordBytes> record{};
    if (!context.file.read(record)) {
      sampleResult = load::kSamplesCut;
      break;
    }
    fillInstrument(module.instruments[i], std::span<const std::uint8_t, far::kSampleRecordBytes>(record));
    // Which instruments play is known only after the patterns: -s keeps every sample here (it
    // still shares equal ones), so the instrument counts as played while its data loads.
    module.instruments[i].type = 1;
    sampleResult = record[far::sample::kTypeOffset] != 0 ? load16BitSample(context, static_cast<std::uint8_t>(i))
                                                        : loadSample(context, static_cast<std::uint8_t>(i), true);
    module.instruments[i].type = 0;
    if (sampleResult < 0) return sampleResult;
  }
  if (sampleResult != load::kLoaded) {
    for (int i = 0; i < kInstrumentSlots; ++i)
      if (!module.instruments[i].sample) module.instruments[i].length = module.instruments[i].loopStart = module.instruments[i].loopEnd = 0;
  }

  // Positions.
  if (std::int16_t r = context.allocatePositions(songLength); r != load::kLoaded) return r;
  for (int i = 0; i < songLength; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = kRows;
    context.patternUsed[orders[i]] = true;
    for (unsigned c = 0; c < far::kChannels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(16 * orders[i] + c + 1);
  }

  // Patterns, one after another from the header length on.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(16 * patterns)); r != load::kLoaded) return r;
  if (!context.file.seek(firstPattern)) return load::kFileFailed;
  TrackMaker tracks(context);
  TrackColumn column;
  std::vector<std::uint8_t> rows;
  for (int p = 0; p < patterns; ++p) {
    const std::uint32_t length = lengths[p];
    const std::uint32_t start = context.file.position();
    const bool convert = length >= far::kPatternHeadBytes && (!context.skipUnused || context.patternUsed[p]);
    if (!convert) {
      context.file.skip(length);
      for (unsigned c = 0; c < far::kChannels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    const int rowCount = std::min<int>((length - far::kPatternHeadBytes) / far::kRowBytes, kRows);
    rows.resize(static_cast<std::size_t>(rowCount) * far::kRowBytes);
    if (!context.file.skip(far::kPatternHeadBytes) || !context.file.read(rows)) return load::kFileFailed;
    for (unsigned c = 0; c < far::kChannels; ++c) {
      convertColumn(context, rows.data(), rowCount, static_cast<int>(c), column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
    context.file.seek(start + length);
  }

  resolveTrackNumbers(context);
  return sampleResult;
}

}  // namespace sorvante
