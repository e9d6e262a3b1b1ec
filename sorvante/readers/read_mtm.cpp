// The MTM reader: a 66-byte header, 37-byte sample records, a 128-byte order list, file tracks
// of 64 three-byte rows, one 32-entry track sequence per pattern, a comment, then unsigned sample
// data. Patterns name file tracks by number; each use of a file track is converted on its own.
// Positions are laid out for 16 channels until the end, when the file's channel count is set.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/mtm_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace mtm = formats::mtm;

constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::size_t kHeaderBytes = 66;
constexpr std::uint8_t kFirstNote = 36;
constexpr int kLaidOutChannels = 16;
constexpr std::uint32_t kRateBase = 7163008;
constexpr std::array<std::uint16_t, 16> kFinetunePeriods = {856, 850, 844, 838, 832, 826, 820, 814, 907, 900, 894, 887, 881, 875, 868, 862};

void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, mtm::kSampleRecordBytes> record) {
  namespace sample = mtm::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < 19 && record[i] != 0; ++i) instrument.name[i] = static_cast<char>(record[i]);
  instrument.rateHz = static_cast<std::uint16_t>(kRateBase / kFinetunePeriods[formats::byteAt<sample::kFinetuneOffset>(record) & 0x0F]);
  instrument.volume = formats::byteAt<sample::kVolumeOffset>(record);
  instrument.length = formats::le32At<sample::kLengthOffset>(record);
  instrument.loopStart = formats::le32At<sample::kLoopStartOffset>(record);
  instrument.loopEnd = formats::le32At<sample::kLoopEndOffset>(record);
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

void convertTrack(ReaderContext& context, std::span<const std::uint8_t, mtm::kTrackBytes> rows, TrackColumn& column) {
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  for (std::uint8_t row = 0; row < mtm::kRows; ++row) {
    const std::uint8_t* b = rows.data() + row * mtm::kRowBytes;
    ModCell cell;
    if (const std::uint8_t n = b[0] >> 2; n != 0) cell.note = static_cast<std::uint8_t>(n + kFirstNote);
    cell.instrument = static_cast<std::uint8_t>((b[0] & 3) * 16 + (b[1] >> 4));
    cell.effect = b[1] & 15;
    cell.parameter = b[2];
    writeModCell(context, column, row, cell, lastInstrument, context.module.instrumentCount);
  }
}

}  // namespace

std::int16_t readMtm(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;

  std::array<std::uint8_t, kHeaderBytes> headerBytes{};
  if (!context.file.read(headerBytes)) return load::kFileFailed;
  const std::span<const std::uint8_t, kHeaderBytes> header(headerBytes);
  const std::uint16_t fileTrackCount = formats::le16At<mtm::kTrackCountOffset>(header);
  const std::uint8_t lastPattern = formats::byteAt<mtm::kLastPatternOffset>(header);
  const std::uint8_t lastOrder = formats::byteAt<mtm::kLastOrderOffset>(header);
  const std::uint16_t commentLength = formats::le16At<mtm::kCommentLengthOffset>(header);
  const std::uint8_t sampleCount = formats::byteAt<mtm::kSampleCountOffset>(header);
  const std::uint8_t fileChannels = formats::byteAt<mtm::kChannelCountOffset>(header);
  if (fileChannels == 0 || fileChannels > kLaidOutChannels) return load::kUnsupported;

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(sampleCount, 1), sampleCount); r != load::kLoaded) return r;
  for (int i = 0; i < sampleCount; ++i) {
    std::array<std::uint8_t, mtm::kSampleRecordBytes> record{};
    if (!context.file.read(record)) return load::kFileFailed;
    fillInstrument(module.instruments[i], std::span<const std::uint8_t, mtm::kSampleRecordBytes>(record));
  }

  // Positions.
  std::array<std::uint8_t, mtm::kOrderListBytes> orders{};
  if (!context.file.read(orders)) return load::kFileFailed;
  const std::uint32_t trackData = context.file.position();
  const int patterns = lastPattern + 1;
  // Positions past the 128 orders would name no pattern; the record counts them in a byte.
  const auto positionCount = static_cast<std::uint8_t>(std::min<int>(lastOrder + 1, mtm::kOrderListBytes));
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = mtm::kRows;
    context.patternUsed[orders[i]] = true;
    for (int c = 0; c < kLaidOutChannels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(16 * orders[i] + c + 1);
  }

  // Patterns: each keeps 16 tracks, converted from the file tracks its sequence names.
  // The table has room for 32 tracks a pattern, as many as a sequence names.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(32 * patterns)); r != load::kLoaded) return r;
  module.trackCount = static_cast<std::uint16_t>(16 * patterns);
  const std::uint32_t sequences = trackData + mtm::kTrackBytes * fileTrackCount;
  TrackMaker tracks(context);
  TrackColumn column;
  std::array<std::uint8_t, mtm::kTrackBytes> fileTrack{};
  for (int p = 0; p < patterns; ++p) {
    std::array<std::uint8_t, mtm::kSequenceBytes> sequence{};
    if (!context.file.seek(sequences + mtm::kSequenceBytes * p) || !context.file.read(sequence)) return load::kFileFailed;
    const bool convert = !context.skipUnused || context.patternUsed[p];
    for (int c = 0; c < kLaidOutChannels; ++c) {
      const std::uint16_t k = static_cast<std::uint16_t>(sequence[2 * c] | (sequence[2 * c + 1] << 8));
      if (!convert || k == 0) {
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
        continue;
      }
      // A sequence naming a track the file does not hold is damage, not silence.
      if (k > fileTrackCount) return load::kFileFailed;
      if (!context.file.seek(trackData + mtm::kTrackBytes * (k - 1u)) || !context.file.read(fileTrack)) return load::kFileFailed;
      convertTrack(context, fileTrack, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // Samples after the sequences and the comment.
  if (!context.file.seek(sequences + mtm::kSequenceBytes * patterns + commentLength)) return load::kFileFailed;
  const std::int16_t result = loadSamples(context, false);
  if (result == load::kLoaded || result == load::kSamplesCut) {
    resolveTrackNumbers(context);
    module.channelCount = fileChannels;
    for (int i = 0; i < module.positionCount; ++i)
      for (int c = fileChannels; c < kLaidOutChannels; ++c) module.positions[i].tracks[c].track = nullptr;
  }
  return result;
}

}  // namespace sorvante
