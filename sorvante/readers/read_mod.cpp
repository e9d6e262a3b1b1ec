// The MOD reader for every variant recognition names: 31 instruments with 4 channels, 15
// instruments without signature, 8 channels ("FLT8"/"EXO8" as pairs of 4-channel patterns,
// ".WOW"), and 1 to 16 channels ("xCHN"/"xxCH"). The layout is the shared MOD layout; cells
// become the kit's events column by column.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/mod_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace mod = formats::mod;
namespace code = soundkit::code;

// The MOD header carries no tempo or speed, so readMod sets this value and kDefaultSpeed on every
// load.
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
// noteOfPeriod adds the table index to this value: period 1712 (index 0) gives note 36, and 856
// (index 12) gives 48.
constexpr std::uint8_t kFirstNote = 36;
// This is the row count of every position, since every stored pattern holds the same fixed number
// of rows.
constexpr std::uint16_t kRowCount = 64;
constexpr std::size_t kColumnBytes = mod::kRowsPerPattern * mod::kNoteBytes;  // one channel of one pattern
// For finetune 0 the period is 856, and 7163008 / 856 = 8368 Hz exactly; for nibble 8 it is 907,
// giving 7897 Hz after truncation.
constexpr std::uint32_t kRateBase = 7163008;  // rate = this / the finetune period of note 60

// The periods fall from 1712 to 56 and halve every 12 entries (1712, 856, 428, 214, 107), so the
// index is a semitone count from the lowest note.
constexpr std::array<std::uint16_t, 60> kPeriodTable = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 912, 856, 808, 762, 720, 678, 640, 604, 570,
    538,  508,  480,  453,  428,  404,  381,  360,  339,  320,  302, 285, 269, 254, 240, 226, 214, 202, 190, 180,
    170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,  90,  85,  80,  75,  71,  67,  63,  60,  56};
// This table is indexed by the low nibble of the finetune byte: entries 0 to 7 fall from 856, and
// entries 8 to 15 are higher periods, which give lower rates.
constexpr std::array<std::uint16_t, 16> kFinetunePeriods = {856, 850, 844, 838, 832, 826, 820, 814, 907, 900, 894, 887, 881, 875, 868, 862};

// This holds the header positions that differ between the 15-instrument layout and the signed
// layouts.
struct Layout {
  std::uint8_t instrumentCount;
  std::size_t songLengthOffset;
  std::size_t patternStart;
};

// Only kMod15 takes the old offsets; every other format code, FLT8 and xCHN included, uses the
// 31-instrument layout.
Layout layoutOf(std::uint8_t formatCode) {
  if (formatCode == format::kMod15) return {mod::kOldSampleCount, mod::kOldSongLengthOffset, mod::kOldPatternDataOffset};
  return {mod::kSampleCount, mod::kSongLengthOffset, mod::kPatternDataOffset};
}

// Note of a period: 36 + the first table entry not above it; none below the table's end.
std::optional<std::uint8_t> noteOfPeriod(std::uint16_t period) {
  // The table descends, so the first entry at or below the period is the closest one not above it.
  // For example, 430 stops at 428 (index 24), giving note 60, and any period above 1712 gives 36.
  for (std::size_t i = 0; i < kPeriodTable.size(); ++i)
    if (kPeriodTable[i] <= period) return static_cast<std::uint8_t>(kFirstNote + i);
  // A period below 56 matches no entry, and its cell is then written with no note.
  return std::nullopt;
}

void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, mod::kSampleRecordBytes> record) {
  instrument.type = 0;
  instrument.sample = nullptr;
  auto name = formats::fieldAt<mod::sample::kNameOffset, mod::sample::kNameBytes>(record);
  // The name ends at the first zero within 21 bytes; a name with no zero takes all 21.
  std::size_t nameLength = std::find(name.begin(), name.begin() + 21, 0) - name.begin();
  // Zeroing the buffers first leaves every byte after the copied text as zero.
  std::memset(instrument.name, 0, sizeof(instrument.name));
  std::memcpy(instrument.name, name.data(), nameLength);
  std::memset(instrument.fileName, 0, sizeof(instrument.fileName));
  // The file name is the first 12 characters of the name at most.
  std::memcpy(instrument.fileName, name.data(), std::min<std::size_t>(nameLength, 12));
  instrument.rateHz = static_cast<std::uint16_t>(kRateBase / kFinetunePeriods[formats::byteAt<mod::sample::kFinetuneOffset>(record) & 0x0F]);
  instrument.volume = std::min<std::uint8_t>(formats::byteAt<mod::sample::kVolumeOffset>(record), soundkit::kMaxVolume);
  // Lengths and loop points are stored as 2-byte words, so a stored 1000 becomes 2000 bytes.
  instrument.length = 2u * formats::be16At<mod::sample::kLengthOffset>(record);
  instrument.loopStart = 2u * formats::be16At<mod::sample::kLoopStartOffset>(record);
  const std::uint32_t loopLength = 2u * formats::be16At<mod::sample::kLoopLengthOffset>(record);
  // A loop of 2 bytes or less (stored 0 or 1) counts as no loop. A start of 100 words with a
  // length of 50 words gives a loop from 200 to 300.
  instrument.loopEnd = loopLength > 2 ? instrument.loopStart + loopLength : 0;
  if (instrument.loopEnd != 0 && instrument.loopEnd > instrument.length) instrument.loopEnd = instrument.length;
  // A start past the sample ends below it once clipped: with length 200, start 300 and loop length
  // 100, the end of 400 is clipped to 200, which is below 300, so the loop is dropped.
  if (instrument.loopEnd < instrument.loopStart) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

// One channel's 64 cells (every `stride` bytes from `cells`) as events.
void convertColumn(ReaderContext& context, const std::uint8_t* cells, std::size_t stride, TrackColumn& column) {
  column.clear();
  // This value lives for one column only, so every channel starts with no instrument remembered.
  std::optional<std::uint8_t> lastInstrument;
  for (std::uint8_t row = 0; row < mod::kRowsPerPattern; ++row) {
    // Rows interleave the channels, so row r of the column starts at cells + r * stride.
    const std::uint8_t* b = cells + row * stride;
    std::optional<std::uint8_t> note;
    // The period takes 12 bits, the low nibble of byte 0 over byte 1: bytes 0x01 0xAC give 428,
    // which is note 60.
    const std::uint16_t period = static_cast<std::uint16_t>(((b[0] & 0x0F) << 8) | b[1]);
    if (period != 0) note = noteOfPeriod(period);
    const std::uint8_t effect = b[2] & 0x0F;
    const std::uint8_t parameter = b[3];

    ModCell cell;
    cell.note = note;
    // Bit 0x10 of byte 0 gives the high bit and the high nibble of byte 2 gives the rest: 0x11 and
    // 0x3C give 16 + 3 = 19.
    cell.instrument = static_cast<std::uint8_t>((b[0] & 0x10) + (b[2] >> 4));
    cell.effect = effect;
    cell.parameter = parameter;
    // The instrument limit is kSampleCount even for 15-instrument files.
    writeModCell(context, column, row, cell, lastInstrument, mod::kSampleCount);
  }
}

}  // namespace

std::int16_t readMod(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;
  const Layout layout = layoutOf(module.formatCode);
  // FLT8 files store each 8-channel pattern as two 4-channel patterns: channels 1-4 in pattern
  // e, channels 5-8 in e + 1, and the order list names e.
  const bool pairedPatterns = module.formatCode == format::kModFlt8;
  const std::uint8_t channels = module.channelCount;
  // The channel count is checked before anything is read, so a count of 0 or one above
  // kMaxChannels stops the load with no allocation.
  if (channels == 0 || channels > soundkit::kMaxChannels) return load::kUnsupported;
  const std::uint8_t storedChannels = pairedPatterns ? 4 : channels;

  // One read covers everything before the pattern data: the title, the sample records and the
  // order table.
  std::vector<std::uint8_t> headerBytes(layout.patternStart);
  if (!context.file.read(headerBytes)) return load::kFileFailed;
  const formats::ByteReader header(headerBytes);

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(mod::kSampleCount, layout.instrumentCount); r != load::kLoaded) return r;
  for (std::uint8_t i = 0; i < layout.instrumentCount; ++i) {
    auto record = header.subAt(mod::kSampleRecordsOffset + mod::kSampleRecordBytes * i, mod::kSampleRecordBytes);
    fillInstrument(module.instruments[i], std::span<const std::uint8_t, mod::kSampleRecordBytes>(record->bytes().data(), mod::kSampleRecordBytes));
  }

  // Positions. The order table has 128 entries, so a larger song length names no more of them.
  const std::uint8_t songLength = std::min<std::uint8_t>(*header.u8At(layout.songLengthOffset), mod::kOrderEntries);
  // The order table starts two bytes after the song-length byte.
  const auto orders = headerBytes.data() + layout.songLengthOffset + 2;
  // The highest entry is taken over all 128 orders and not only the first songLength, because
  // every pattern it names is stored in the file. Orders 0 to 5 with a stray 9 further on mean 10
  // stored patterns.
  const int highest = *std::max_element(orders, orders + mod::kOrderEntries);
  int storedPatterns = highest + 1;
  // FLT8 patterns come in pairs, so an odd count is rounded up: a highest entry of 4 gives 5, then
  // 6.
  if (pairedPatterns) storedPatterns += storedPatterns % 2;
  // There is one track per stored channel of each stored pattern.
  const auto trackCount = static_cast<std::uint16_t>(storedChannels * storedPatterns);
  if (std::int16_t r = context.allocatePositions(songLength); r != load::kLoaded) return r;
  for (std::uint8_t i = 0; i < songLength; ++i) {
    const int e = orders[i];
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = kRowCount;
    // Marking the pattern makes the skipUnused pass below convert it rather than skip it.
    context.patternUsed[e] = true;
    if (pairedPatterns) {
      // When e is the last stored pattern there is no second half, so channels 5 to 8 get no track
      // number.
      if (e + 1 < storedPatterns) context.patternUsed[e + 1] = true;
      for (int c = 0; c < 4; ++c) {
        // Track numbers start at 1. For e = 3, channels 1 to 4 get 13 to 16 and channels 5 to 8
        // get 17 to 20.
        position.tracks[c].number = static_cast<std::uint16_t>(4 * e + c + 1);
        if (e + 1 < storedPatterns) position.tracks[4 + c].number = static_cast<std::uint16_t>(4 * (e + 1) + c + 1);
      }
    } else {
      // With 6 channels, pattern 2 gets tracks 13 to 18.
      for (int c = 0; c < channels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(channels * e + c + 1);
    }
  }

  // Patterns, from the file's first on.
  if (std::int16_t r = context.allocateTrackTable(trackCount); r != load::kLoaded) return r;
  const std::size_t patternBytes = kColumnBytes * storedChannels;
  std::vector<std::uint8_t> pattern(patternBytes);
  TrackMaker tracks(context);
  TrackColumn column;
  // Each stored channel of each pattern gets exactly one make or skip, in file order, which keeps
  // these calls in step with the track numbers set above.
  for (int p = 0; p < storedPatterns; ++p) {
    if (context.skipUnused && !context.patternUsed[p]) {
      context.file.skip(static_cast<std::uint32_t>(patternBytes));
      for (int c = 0; c < storedChannels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    if (!context.file.read(pattern)) return load::kFileFailed;
    for (int c = 0; c < storedChannels; ++c) {
      // Column c starts c cells into the first row, and each later row lies one full row of cells
      // further on.
      convertColumn(context, pattern.data() + c * mod::kNoteBytes, storedChannels * mod::kNoteBytes, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // Samples follow the patterns, signed.
  const std::int16_t result = loadSamples(context, true);
  // Track numbers are resolved only when samples loaded fully or were cut; any other code returns
  // at once.
  if (result == load::kLoaded || result == load::kSamplesCut) resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
