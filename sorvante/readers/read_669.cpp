// The 669 reader: a header with the song text, the counts and three 128-byte lists (orders,
// speeds, breaks), 25-byte sample records, 8-channel patterns of 3-byte cells and unsigned
// sample data. Songs play at tempo 80 with the first speed of the list, every position 64 rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/composer669_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace c669 = formats::composer669;
namespace code = soundkit::code;

constexpr std::uint8_t kTempo = 80;
constexpr std::uint16_t kRate = 8368;
constexpr std::uint8_t kFirstNote = 36;
constexpr std::uint8_t kEmptyCell = 0xFF;
// A first byte of this value gives the cell a volume but no note. hasNote tests for bytes below
// it, so this value and 0xFF both mean no note.
constexpr std::uint8_t kVolumeOnly = 0xFE;
// An effect nibble that no case of the switch handles; setting effect to it after a tone
// portamento keeps the switch from adding anything.
constexpr std::uint8_t kNoEffect = 15;

// Copies up to 12 name bytes, stopping at a zero, into both name and fileName. Sets the fixed rate
// and full volume, then reads length and loop from the record.
void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, c669::kSampleRecordBytes> record) {
  namespace sample = c669::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < 12 && record[i] != 0; ++i) instrument.name[i] = instrument.fileName[i] = static_cast<char>(record[i]);
  instrument.rateHz = kRate;
  instrument.volume = soundkit::kMaxVolume;
  instrument.length = formats::le32At<sample::kLengthOffset>(record);
  instrument.loopStart = formats::le32At<sample::kLoopStartOffset>(record);
  // The third field is where the loop ends; one past the sample's end (0xFFFFF in most files)
  // means the sample does not loop.
  instrument.loopEnd = formats::le32At<sample::kLoopEndOffset>(record);
  // Worked case: length 1000, loop start 100 and loop end 0xFFFFF give loop end 0 here, then loop
  // start 0 below. A loop end of 600 with a start of 600 is dropped by the next test.
  if (instrument.loopEnd > instrument.length) instrument.loopEnd = 0;
  if (instrument.loopEnd <= instrument.loopStart) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

// Builds one channel's track from a whole pattern. The cells of a row lie side by side, so row r
// of channel c starts at (r * kChannels + c) * kCellBytes.
void convertColumn(ReaderContext& context, const std::uint8_t* pattern, int channel, TrackColumn& column) {
  column.clear();
  // An instrument event is written only when the number differs from the last one written in this
  // column.
  std::optional<std::uint8_t> lastInstrument;
  for (std::uint8_t row = 0; row < c669::kRows; ++row) {
    const std::uint8_t* b = pattern + row * c669::kChannels * c669::kCellBytes + channel * c669::kCellBytes;
    const std::uint8_t v = b[1] & 15;
    // Scales the 0-15 nibble to 1-64: v = 0 gives 1, v = 8 gives 32 + 2 + 1 = 35, and v = 15 gives
    // 60 + 3 + 1 = 64.
    const auto volume = static_cast<std::uint8_t>(4 * v + (v >> 2) + 1);
    std::uint8_t effect = b[2] >> 4;
    const std::uint8_t value = b[2] & 15;
    const bool hasNote = b[0] < kVolumeOnly;
    if (hasNote) {
      // The first byte's low two bits are the instrument's high bits, and the second byte's high
      // nibble is its low bits. Bytes 0x29, 0x50 give instrument 1 * 16 + 5 = 21 and note 10 + 36
      // = 46.
      const auto instrument = static_cast<std::uint8_t>((b[0] & 3) * 16 + (b[1] >> 4));
      if (instrument < context.module.instrumentCount && instrument != lastInstrument) {
        column.addInstrument(context, row, instrument);
        lastInstrument = instrument;
      }
    }
    // A tone portamento goes in ahead of the note event of the same row. effect then becomes
    // kNoEffect, so the switch adds nothing more.
    if (effect == 2) {
      column.add(row, code::kTonePortamento, value);
      effect = kNoEffect;
    }
    if (hasNote) column.add(row, static_cast<std::uint8_t>((b[0] >> 2) + kFirstNote), volume);
    if (b[0] == kVolumeOnly) column.add(row, code::kSetVolume, volume);
    switch (effect) {
      // Effects 0 and 1 slide down and up by the low nibble; effect 3 ignores it and always writes
      // a fine slide of 1.
      case 0: column.add(row, code::kPortamento, static_cast<std::int8_t>(-value)); break;
      case 1: column.add(row, code::kPortamento, value); break;
      case 3: column.add(row, code::kFinePortamento, std::uint8_t{1}); break;
      // The nibble becomes the high nibble and 1 the low one: value 3 gives 0x31.
      case 4: column.add(row, code::kVibrato, static_cast<std::uint8_t>(value * 16 + 1)); break;
      case 5: column.add(row, value >= 1 ? code::kSetSpeed : code::kSetTempo, value); break;
    }
  }
}

}  // namespace

// Reads in file order: the header with its lists, the sample records, the patterns, then the
// sample data. Returns at the first load code other than kLoaded.
std::int16_t read669(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kTempo;

  std::vector<std::uint8_t> header(c669::kSampleRecordsOffset);
  if (!context.file.read(header)) return load::kFileFailed;
  const std::uint8_t instrumentCount = header[c669::kSampleCountOffset];
  const std::uint8_t patternCount = header[c669::kPatternCountOffset];
  const std::uint8_t* orders = header.data() + c669::kOrderListOffset;
  const std::uint8_t* breaks = header.data() + c669::kBreakListOffset;

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(instrumentCount, 1), instrumentCount); r != load::kLoaded) return r;
  // The allocation above keeps at least one instrument slot even when the file has no samples.
  for (int i = 0; i < instrumentCount; ++i) {
    std::array<std::uint8_t, c669::kSampleRecordBytes> record{};
    if (!context.file.read(record)) return load::kFileFailed;
    fillInstrument(module.instruments[i], std::span<const std::uint8_t, c669::kSampleRecordBytes>(record));
  }

  // Positions: up to the last order below 128.
  module.speed = header[c669::kTempoListOffset];
  // Orders 0, 1, end mark, 2, then only end marks give a count of 4. The end mark at index 2 stays
  // inside the song as a silent position.
  int positionCount = 0;
  for (std::size_t i = 0; i < c669::kListEntries; ++i)
    if (orders[i] < c669::kFirstNotOrder) positionCount = static_cast<int>(i) + 1;
  if (std::int16_t r = context.allocatePositions(static_cast<std::uint8_t>(positionCount)); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    // A break entry is the last row played: 63 gives 64 rows.
    position.rowCount = static_cast<std::uint16_t>(breaks[i] + 1);
    context.patternUsed[orders[i]] = true;
    if (orders[i] >= c669::kFirstNotOrder) continue;  // an end mark before the last order: silent
    // Track numbers start at 1, eight per pattern: pattern 2, channel 3 is 8 * 2 + 3 + 1 = 20.
    for (int c = 0; c < c669::kChannels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(8 * orders[i] + c + 1);
  }

  // Patterns.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(8 * patternCount)); r != load::kLoaded) return r;
  std::vector<std::uint8_t> pattern(c669::kPatternBytes);
  TrackMaker tracks(context);
  TrackColumn column;
  for (int p = 0; p < patternCount; ++p) {
    // An unused pattern still takes one skip per channel, as a converted one takes one make per
    // channel. That way the numbering 8 * pattern + channel + 1 lines up either way.
    if (context.skipUnused && !context.patternUsed[p]) {
      context.file.skip(c669::kPatternBytes);
      for (int c = 0; c < c669::kChannels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    if (!context.file.read(pattern)) return load::kFileFailed;
    for (int c = 0; c < c669::kChannels; ++c) {
      convertColumn(context, pattern.data(), c, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // Track numbers are resolved only when the samples loaded in full or were cut short. Any other
  // result is returned as it is.
  const std::int16_t result = loadSamples(context, false);
  if (result == load::kLoaded || result == load::kSamplesCut) resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
