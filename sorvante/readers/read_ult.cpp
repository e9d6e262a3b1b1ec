// The ULT reader: the signature with a three-digit version, the song text, sample records (64
// bytes, 66 from "004" on with a middle-C rate), the order list, the channel and pattern counts,
// one pan byte per channel from "003" on, then the pattern data channel by channel, each column
// of 5-byte events compressed with a repeat marker, then signed sample data.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/record_fields.h"
#include "formats/ult_layout.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace ult = formats::ult;
namespace code = soundkit::code;

constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
// Added to the low six bits of the note byte: 0x0D gives 13 + 35 = 48.
constexpr std::uint8_t kFirstNote = 35;
// Base rate when the record carries no middle-C rate or carries zero.
constexpr std::uint16_t kDefaultRate = 8368;
// rateHz is base x 856 / kFinetunePeriods[finetune & 15]: index 0 keeps the base, and index 1
// gives 8368 x 856 / 850 = 8427.
constexpr std::uint16_t kPeriodOfFinetune0 = 856;
constexpr std::array<std::uint16_t, 16> kFinetunePeriods = {856, 850, 844, 838, 832, 826, 820, 814, 907, 900, 894, 887, 881, 875, 868, 862};
constexpr std::uint8_t kFlagLoop = 8;
// The whole flags byte is compared, so only these exact values are refused; a refusal makes
// readUlt return unsupported.
constexpr std::array<std::uint8_t, 3> kRefusedFlags = {4, 12, 28};  // 16-bit data
// Channels pan left, right, right, left, repeating every four.
constexpr std::array<std::int8_t, 4> kPan4 = {soundkit::kPanLeft, soundkit::kPanRight, soundkit::kPanRight, soundkit::kPanLeft};

// Fills instrument from a 64- or 66-byte record; false for a sample kind the kit cannot play.
bool fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t> record, bool wide) {
  namespace sample = ult::sample;
  const std::uint8_t flags = record[sample::kFlagsOffset];
  if (std::find(kRefusedFlags.begin(), kRefusedFlags.end(), flags) != kRefusedFlags.end()) return false;
  const formats::ByteReader fields(record);
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < 30 && record[i] != 0; ++i) instrument.name[i] = static_cast<char>(record[i]);
  for (std::size_t i = 0; i < 12 && record[sample::kFileNameOffset + i] != 0; ++i)
    instrument.fileName[i] = static_cast<char>(record[sample::kFileNameOffset + i]);
  // From "004" on the record carries the sample's middle-C rate; the finetune word after it
  // tunes that rate as it tunes the default one.
  const std::uint16_t finetune = *fields.u16leAt(wide ? sample::kMiddleCRateOffset + 2 : sample::kMiddleCRateOffset);
  std::uint32_t base = kDefaultRate;
  if (wide && *fields.u16leAt(sample::kMiddleCRateOffset) != 0) base = *fields.u16leAt(sample::kMiddleCRateOffset);
  // Capped at 0xFFFF because a large base raised by a short period can exceed 16 bits.
  instrument.rateHz = static_cast<std::uint16_t>(std::min<std::uint32_t>(base * kPeriodOfFinetune0 / kFinetunePeriods[finetune & 15], 0xFFFF));
  instrument.volume = record[sample::kVolumeOffset] >> 2;
  const std::uint32_t sizeStart = *fields.u32leAt(sample::kSizeStartOffset);
  const std::uint32_t sizeEnd = *fields.u32leAt(sample::kSizeEndOffset);
  instrument.length = sizeEnd > sizeStart ? sizeEnd - sizeStart : 0;
  // Only a sample flagged as looped loops; its loop is the one the record stores.
  instrument.loopStart = *fields.u32leAt(sample::kLoopStartOffset);
  instrument.loopEnd = (flags & kFlagLoop) ? std::min(*fields.u32leAt(sample::kLoopEndOffset), instrument.length) : 0;
  // A loop that is empty or inverted after clamping is dropped, and the next line zeroes its
  // start.
  if (instrument.loopEnd <= instrument.loopStart) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
  return true;
}

// x and y are the parameter's nibbles for E's subcommands; effects without a case add nothing,
// including 3 and C, which convertColumn handles.
void writeEffect(TrackColumn& column, std::uint8_t row, std::uint8_t effect, std::uint8_t parameter) {
  const std::uint8_t x = parameter >> 4, y = parameter & 15;
  switch (effect) {
    case 0x1: return column.add(row, code::kPortamento, static_cast<std::int8_t>(-std::min<int>(parameter, 127)));
    case 0x2: return column.add(row, code::kPortamento, std::min<std::uint8_t>(parameter, 127));
    case 0x4: return column.add(row, code::kVibrato, parameter);
    case 0xA: return column.add(row, code::kVolumeSlide, modSlideStep(parameter));
    case 0xD: return column.add(row, code::kPatternBreak, parameter);
    case 0xE:
      switch (x) {
        case 0x9: return column.add(row, code::kRetrigger, y);
        case 0x1: return column.add(row, code::kFinePortamento, static_cast<std::int8_t>(-y));
        case 0x2: return column.add(row, code::kFinePortamento, y);
        case 0xA: return column.add(row, code::kFineVolumeSlide, y);
        case 0xB: return column.add(row, code::kFineVolumeSlide, static_cast<std::int8_t>(-y));
        case 0xC: return column.add(row, code::kNoteCut, y);
      }
      return;
    // 1 to 31 sets speed; 0 and 32 upward set tempo.
    case 0xF: return column.add(row, parameter >= 1 && parameter <= 31 ? code::kSetSpeed : code::kSetTempo, parameter);
  }
}

// One channel's column of one pattern from `data`; stops when 64 rows are done or the data ends.
void convertColumn(ReaderContext& context, formats::ByteReader& data, TrackColumn& column) {
  const soundkit::ModuleRecord& module = context.module;
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  int row = 0;
  // An event is either a repeat marker, a count and a full event, or a plain event whose first
  // byte is the one just read; a count of 0 consumes the event but fills no row.
  while (row < ult::kRows) {
    const auto first = data.u8();
    if (!first) return;
    int count = 1;
    std::optional<std::span<const std::uint8_t>> event;
    if (*first == ult::kRepeatMarker) {
      const auto repeat = data.u8();
      if (!repeat) return;
      count = *repeat;
      event = data.take(ult::kEventBytes);
    } else {
      const auto rest = data.take(ult::kEventBytes - 1);
      // The event span takes in the first byte again, which sits just before rest in the buffer.
      if (rest) event = std::span<const std::uint8_t>(rest->data() - 1, ult::kEventBytes);
    }
    // Running out of data leaves the remaining rows of this column, and every later column, empty.
    if (!event) return;
    const std::uint8_t* b = event->data();
    const std::uint8_t noteByte = b[ult::kNoteOffset];
    const std::uint8_t instrument = b[ult::kSampleOffset];
    // effect1 is the upper nibble and pairs with the byte at kSecondParameterOffset; effect2 is
    // the lower nibble.
    const std::uint8_t effect1 = b[ult::kEffectsOffset] >> 4, effect2 = b[ult::kEffectsOffset] & 15;
    const std::uint8_t parameter1 = b[ult::kSecondParameterOffset], parameter2 = b[ult::kParameterOffset];
    // A repeat of 3 starting at row 62 fills only rows 62 and 63; the rest of the count is
    // dropped.
    for (int i = 0; i < count && row < ult::kRows; ++i, ++row) {
      const auto r = static_cast<std::uint8_t>(row);
      std::optional<std::uint8_t> volume;
      if (effect1 == 0xC) volume = std::min<std::uint8_t>(parameter1, soundkit::kMaxVolume);
      // When both effects set a volume, effect2's value wins.
      if (effect2 == 0xC) volume = std::min<std::uint8_t>(parameter2, soundkit::kMaxVolume);
      // Instrument numbers of 0 or above the instrument count are ignored.
      const bool known = instrument != 0 && instrument <= module.instrumentCount;
      if (known) {
        const std::uint8_t k = instrument - 1;
        // A new instrument is added; the same one repeated with no note and no volume becomes a
        // set-volume to its default.
        if (k != lastInstrument) column.addInstrument(context, r, k);
        else if (noteByte == 0 && !volume) column.add(r, code::kSetVolume, module.instruments[k].volume);
        lastInstrument = k;
      }
      if (effect1 == 3) column.add(r, code::kTonePortamento, parameter1);
      if (effect2 == 3) column.add(r, code::kTonePortamento, parameter2);
      if (noteByte != 0) {
        // A note with a known instrument takes that instrument's volume unless effect1 set one.
        if (known && effect1 != 0xC) volume = module.instruments[instrument - 1].volume;
        column.add(r, static_cast<std::uint8_t>((noteByte & 63) + kFirstNote), volume.value_or(soundkit::kKeepVolume));
      } else if (volume) {
        column.add(r, code::kSetVolume, *volume);
      }
      writeEffect(column, r, effect1, parameter1);
      writeEffect(column, r, effect2, parameter2);
    }
  }
}

}  // namespace

// Reads the head, skips the song text, then reads the sample records, order list and counts. It
// converts every pattern column from one buffer holding the rest of the file, then seeks back to
// where the pattern data ended to load the samples.
std::int16_t readUlt(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;

  std::array<std::uint8_t, ult::kTextOffset> head{};
  if (!context.file.read(head)) return load::kFileFailed;
  const std::string_view version(reinterpret_cast<const char*>(head.data()) + ult::kVersionOffset, ult::kVersionBytes);
  // Three-digit versions compare as strings, so "004" and later pass these tests.
  const bool wide = version >= ult::kFirstVersionWithWideRecords;
  const bool pans = version >= ult::kFirstVersionWithPans;

  // Instruments.
  std::uint8_t sampleCount = 0;
  // The sample count byte follows the text, whose line count is given in the head.
  if (!context.file.seek(ult::kTextOffset + ult::kTextLineBytes * head[ult::kTextLineCountOffset]) ||
      !context.file.read(std::span<std::uint8_t>(&sampleCount, 1)))
    return load::kFileFailed;
  // The array has at least one entry even when the file has no samples.
  if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(sampleCount, 1), sampleCount); r != load::kLoaded) return r;
  std::vector<std::uint8_t> record(wide ? ult::kWideRecordBytes : ult::kNarrowRecordBytes);
  for (int i = 0; i < sampleCount; ++i) {
    if (!context.file.read(record)) return load::kFileFailed;
    if (!fillInstrument(module.instruments[i], record, wide)) return load::kUnsupported;
  }

  // Positions.
  std::array<std::uint8_t, ult::kOrderBytes + 2> orders{};
  if (!context.file.read(orders)) return load::kFileFailed;
  // Both counts are stored less one: a byte of 3 means 4 channels.
  const int channels = orders[ult::kOrderBytes] + 1;
  const int patterns = orders[ult::kOrderBytes + 1] + 1;
  if (channels > soundkit::kMaxChannels) return load::kUnsupported;
  // Pan bytes are skipped; panning comes from kPan4 below.
  if (pans && !context.file.skip(static_cast<std::uint32_t>(channels))) return load::kFileFailed;
  module.channelCount = static_cast<std::uint8_t>(channels);
  for (int c = 0; c < soundkit::kMaxChannels; ++c) module.panning[c] = c < channels ? kPan4[c % 4] : 0;
  // The last position is the highest of the first 255 entries that is neither 0 nor unused: orders
  // 2, 0, 5, 0, ... give 3 positions, keeping the 0 in the middle.
  int last = -1;
  for (int i = 0; i < 255; ++i)
    if (orders[i] != 0 && orders[i] != ult::kUnusedOrder) last = i;
  const auto positionCount = static_cast<std::uint8_t>(std::max(last + 1, 1));
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = ult::kRows;
    context.patternUsed[orders[i]] = true;
    // Tracks are numbered per pattern from 1: with 4 channels, pattern 2 plays tracks 9 to 12.
    for (int c = 0; c < channels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(channels * orders[i] + c + 1);
  }

  // Tracks: the file holds them channel by channel, the record numbers them pattern by pattern.
  const auto trackCount = static_cast<std::uint16_t>(channels * patterns);
  if (std::int16_t r = context.allocateTrackTable(trackCount); r != load::kLoaded) return r;
  // Patterns and sample data are read as one buffer, since the pattern length is known only after
  // decoding.
  const std::uint32_t patternStart = context.file.position();
  std::vector<std::uint8_t> rest(context.file.length() > patternStart ? context.file.length() - patternStart : 0);
  if (!context.file.read(rest)) return load::kFileFailed;
  formats::ByteReader data(rest);
  std::vector<TrackColumn> columns(trackCount);
  for (int c = 0; c < channels; ++c)
    for (int p = 0; p < patterns; ++p) convertColumn(context, data, columns[static_cast<std::size_t>(p * channels + c)]);
  TrackMaker tracks(context);
  for (const TrackColumn& column : columns)
    if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;

  // Samples after the pattern data, signed.
  if (!context.file.seek(patternStart + static_cast<std::uint32_t>(data.position()))) return load::kFileFailed;
  const std::int16_t result = loadSamples(context, true);
  if (result == load::kLoaded || result == load::kSamplesCut) resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
