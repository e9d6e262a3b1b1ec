// The "NO" module reader: a 299-byte header with the counts and the order list, 63 sample
// records of 46 bytes, patterns of 64 rows of 4-byte cells whose fields are packed bit fields
// (0xFF marks an empty field), then unsigned sample data.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/no_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace no = formats::no;
namespace code = soundkit::code;

// These defaults are set on every load, since the header gives no tempo or speed.
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::uint16_t kDefaultRate = 8368;  // for a record that gives no rate
// Note 1 is the lowest C, two octaves below middle C (note 25).
constexpr std::uint8_t kFirstNote = 35;
// The order list ends at the first 0xFF; with none, all kOrderEntries are positions.
constexpr std::uint8_t kOrderEnd = 0xFF;
// Channel c takes kPan4[c % 4], so the pattern is left, right, right, left, repeated. Channels
// past the count get 0.
constexpr std::array<std::int8_t, 4> kPan4 = {soundkit::kPanLeft, soundkit::kPanRight, soundkit::kPanRight, soundkit::kPanLeft};

void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, no::kSampleRecordBytes> record) {
  namespace sample = no::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < sample::kNameBytes && record[sample::kNameOffset + i] != 0; ++i) {
    instrument.name[i] = static_cast<char>(record[sample::kNameOffset + i]);
    // The file name gets the first 12 characters of the name.
    if (i < 12) instrument.fileName[i] = instrument.name[i];
  }
  const std::uint16_t rate = formats::le16At<sample::kRateOffset>(record);
  instrument.rateHz = rate != 0 ? rate : kDefaultRate;
  instrument.volume = formats::byteAt<sample::kVolumeOffset>(record);
  instrument.length = formats::le32At<sample::kLengthOffset>(record);
  instrument.loopStart = formats::le32At<sample::kLoopStartOffset>(record);
  const std::uint32_t loopLength = formats::le32At<sample::kLoopLengthOffset>(record);
  // Start 200 and loop length 500 in a 1000-byte sample end at 700. A loop length of 1200 exceeds
  // the sample, so the loop is dropped.
  instrument.loopEnd = instrument.loopStart + loopLength;
  if (loopLength > instrument.length) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

void convertColumn(ReaderContext& context, const std::uint8_t* pattern, int channels, int channel, TrackColumn& column) {
  const soundkit::ModuleRecord& module = context.module;
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  for (int r = 0; r < no::kRows; ++r) {
    const auto row = static_cast<std::uint8_t>(r);
    // Cells are stored row by row, so row r of a channel lies at (r * channels + channel) cells
    // from the start.
    const std::uint8_t* cell = pattern + (static_cast<std::size_t>(r) * channels + channel) * no::kCellBytes;
    // This test runs before 0xFF is replaced, because the replacement makes an empty instrument
    // field look like instrument bits of 0.
    const bool noInstrument = cell[1] == no::kEmptyField;
    std::array<std::uint8_t, 4> b{};
    for (int i = 0; i < 4; ++i) b[i] = cell[i] == no::kEmptyField ? 0 : cell[i];
    std::optional<std::uint8_t> note;
    // The low 6 bits hold the note; 0 means none and 1 gives note 36.
    if (const int n = b[0] & 0x3F; n != 0) note = static_cast<std::uint8_t>(n + kFirstNote);
    std::optional<std::uint8_t> instrument;
    // The low nibble of byte 1 times 4, plus the top 2 bits of byte 0: bytes 0x81 and 0x03 give 3
    // * 4 + 2 = 14.
    if (!noInstrument) instrument = static_cast<std::uint8_t>((b[1] & 15) * 4 + (b[0] >> 6));  // counted from 0
    std::uint8_t effect = b[2] >> 4;
    const std::uint8_t parameter = b[3];
    // Eight bits, the low nibble of byte 2 over the high nibble of byte 1, are shifted right by 2
    // into 0 to 63; all bits set give 255 >> 2 = 63.
    const auto volumeValue = static_cast<std::uint8_t>(((b[2] & 15) * 16 + (b[1] >> 4)) >> 2);
    // An instrument number at or above instrumentCount is ignored, both for the switch and for the
    // note's volume.
    const bool known = instrument && *instrument < module.instrumentCount;

    if (known) {
      // A changed instrument is written. A repeated one with no note and no F effect instead
      // resets the volume to that instrument's volume.
      if (*instrument != lastInstrument) column.addInstrument(context, row, *instrument);
      else if (!note && effect != 0xF) column.add(row, code::kSetVolume, module.instruments[*instrument].volume);
      lastInstrument = *instrument;
    }
    // A speed command needs byte 2 to be exactly 0x0F and a nonzero byte 3.
    if (b[2] == 0x0F && b[3] != 0) {
      column.add(row, code::kSetSpeed, b[3]);
      effect = 0;
    }
    // Effect D is written before the note event and then cleared, so the switch adds nothing more
    // for it.
    if (effect == 0xD) {
      column.add(row, code::kTonePortamento, parameter);
      effect = 0;
    }
    if (note) {
      std::uint8_t volume = soundkit::kKeepVolume;
      // The note takes the instrument's volume unless effect F sets one; otherwise the volume is
      // kept.
      if (known && effect != 0xF) volume = module.instruments[*instrument].volume;
      column.add(row, *note, volume);
    }
    // Effects 0, 5, 6 and C, and the cleared ones, write nothing.
    switch (effect) {
      case 0x1: column.add(row, code::kVibrato, parameter); break;
      // The break always targets row 0, whatever the parameter.
      case 0x2: column.add(row, code::kPatternBreak, std::uint8_t{0}); break;
      case 0x3: column.add(row, code::kPortamento, std::min<std::uint8_t>(parameter, 127)); break;
      // Effect 4 slides down by the parameter clamped to 127 and negated, so 200 becomes -127.
      case 0x4: column.add(row, code::kPortamento, static_cast<std::int8_t>(-std::min<int>(parameter, 127))); break;
      case 0x7: column.add(row, code::kTonePortamentoSlide, modSlideStep(parameter)); break;
      case 0x8: column.add(row, code::kVibratoSlide, modSlideStep(parameter)); break;
      case 0x9: column.add(row, code::kPositionJump, parameter); break;
      case 0xA: column.add(row, code::kTremolo, parameter); break;
      case 0xB: column.add(row, code::kVolumeSlide, modSlideStep(parameter)); break;
      case 0xE: column.add(row, code::kSampleOffset, parameter); break;
      // Effect F takes its volume from the packed volume bits and not from the parameter.
      case 0xF: column.add(row, code::kSetVolume, volumeValue); break;
    }
  }
}

}  // namespace

std::int16_t readNo(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  // The header is everything before the sample records, the order list included.
  std::vector<std::uint8_t> header(no::kSampleRecordsOffset);
  if (!context.file.read(header)) return load::kFileFailed;
  const std::uint8_t patternCount = header[no::kPatternCountOffset];
  const std::uint8_t channels = header[no::kChannelCountOffset];
  if (channels == 0 || channels > soundkit::kMaxChannels) return load::kUnsupported;
  module.channelCount = channels;
  for (int c = 0; c < soundkit::kMaxChannels; ++c) module.panning[c] = c < channels ? kPan4[c % 4] : 0;
  const std::uint8_t* orders = header.data() + no::kOrdersOffset;
  const auto positionCount = static_cast<std::uint8_t>(std::find(orders, orders + no::kOrderEntries, kOrderEnd) - orders);
  module.speed = kDefaultSpeed;
  module.tempo = kDefaultTempo;

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(no::kSampleCount, no::kSampleCount); r != load::kLoaded) return r;
  // All kSampleCount records are always read, whatever the file uses.
  for (int i = 0; i < no::kSampleCount; ++i) {
    std::array<std::uint8_t, no::kSampleRecordBytes> record{};
    if (!context.file.read(record)) return load::kFileFailed;
    fillInstrument(module.instruments[i], std::span<const std::uint8_t, no::kSampleRecordBytes>(record));
  }

  // Positions.
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    module.positions[i].rowCount = no::kRows;
    context.patternUsed[orders[i]] = true;
    // Track numbers start at 1: with 4 channels, pattern 2 gets tracks 9 to 12.
    for (int c = 0; c < channels; ++c) module.positions[i].tracks[c].number = static_cast<std::uint16_t>(channels * orders[i] + c + 1);
  }

  // Patterns.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(channels * patternCount)); r != load::kLoaded) return r;
  std::vector<std::uint8_t> pattern(static_cast<std::size_t>(channels) * no::kRows * no::kCellBytes);
  TrackMaker tracks(context);
  TrackColumn column;
  for (int p = 0; p < patternCount; ++p) {
    if (context.skipUnused && !context.patternUsed[p]) {
      // The pattern bytes are skipped, and one skip per channel keeps the track numbering in step.
      context.file.skip(static_cast<std::uint32_t>(pattern.size()));
      for (int c = 0; c < channels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    if (!context.file.read(pattern)) return load::kFileFailed;
    for (int c = 0; c < channels; ++c) {
      convertColumn(context, pattern.data(), channels, c, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // The false argument marks this module's sample data as unsigned.
  const std::int16_t result = loadSamples(context, false);
  if (result == load::kLoaded || result == load::kSamplesCut) resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
