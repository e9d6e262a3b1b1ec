// The STM reader: 31 sample records of 32 bytes, a 128-entry order list ended by 99, 4-channel
// patterns of 1024 bytes and signed sample data at the paragraphs the records name. The file's
// channels 2 and 3 trade places in the record; the header's tempo byte is not used.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/record_fields.h"
#include "formats/stm_layout.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace stm = formats::stm;
namespace code = soundkit::code;

// readStm writes these into the module first; nothing read from the file replaces them.
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
// Volume meaning none; convertColumn clamps every larger value to it, so 65 to 127 all mean no
// volume.
constexpr std::uint8_t kNoVolume = 65;
// Note byte 0x23 (octave 2, semitone 3) gives 3 + 24 + 36 = 63.
constexpr std::uint8_t kFirstNote = 36;
constexpr std::array<int, stm::kChannels> kFileChannelOf = {0, 1, 3, 2};  // record channel -> file channel

// A byte of 16 or more gives its upper nibble as a rise (0x35 gives +3), a smaller one its negated
// value (0x05 gives -5).
std::int8_t slideStep(std::uint8_t info) {
  return info >= 16 ? static_cast<std::int8_t>(info >> 4) : static_cast<std::int8_t>(-info);
}

// Resets the instrument, copies the record's fields and trims the loop to lie inside the kept
// length, zeroing both loop fields when there is none.
void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, stm::kSampleRecordBytes> record) {
  namespace sample = stm::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  // Up to twelve bytes or the first zero byte, stored as both name and file name.
  for (std::size_t i = 0; i < 12 && record[i] != 0; ++i) instrument.name[i] = instrument.fileName[i] = static_cast<char>(record[i]);
  instrument.rateHz = formats::le16At<sample::kRateOffset>(record);
  instrument.volume = formats::byteAt<sample::kVolumeOffset>(record);
  instrument.length = formats::le16At<sample::kLengthOffset>(record);
  instrument.loopStart = formats::le16At<sample::kLoopStartOffset>(record);
  instrument.loopEnd = formats::le16At<sample::kLoopEndOffset>(record);
  if (instrument.loopEnd == sample::kNoLoopEnd) instrument.loopEnd = 0;
  // A loop end inside the sample cuts the length to it: length 5000 with a loop from 1000 to 3000
  // leaves length 3000.
  if (instrument.loopEnd != 0 && instrument.loopEnd < instrument.length) instrument.length = instrument.loopEnd;
  if (instrument.loopEnd > instrument.length) instrument.loopEnd = instrument.length;
  // A loop ending before its start is dropped; the next line then zeroes the start.
  if (instrument.loopEnd < instrument.loopStart) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

// Command numbers without a case add nothing; this includes 7, which convertColumn clears to 0.
void writeCommand(TrackColumn& column, std::uint8_t row, std::uint8_t command, std::uint8_t info) {
  switch (command) {
    // Speed is the upper nibble: info 0x60 sets speed 6.
    case 1: return column.add(row, code::kSetSpeed, static_cast<std::uint8_t>(info >> 4));  // A
    case 2: return column.add(row, code::kPositionJump, info);                              // B
    case 3: return column.add(row, code::kPatternBreak, std::uint8_t{0});                   // C
    case 4: return column.add(row, code::kVolumeSlide, slideStep(info));                    // D
    // E rises and F falls, each capped at 127: info 200 gives +127 here or -127 on the next line.
    case 5: return column.add(row, code::kPortamento, std::min<std::uint8_t>(info, 127));   // E
    case 6: return column.add(row, code::kPortamento, static_cast<std::int8_t>(-std::min<int>(info, 127)));  // F
    case 8: return column.add(row, code::kVibrato, info);                                   // H
    case 9: return column.add(row, code::kTremolo, info);                                   // I
    case 10: return column.add(row, code::kArpeggio, info);                                 // J
    case 11: return column.add(row, code::kTonePortamentoSlide, slideStep(info));           // K
    case 12: return column.add(row, code::kVibratoSlide, slideStep(info));                  // L
    case 15: return column.add(row, code::kSyncMark, info);                                 // O
  }
}

// b[0] is the note, b[1] holds the instrument in its top five bits and the volume's low three
// bits, b[2] the volume's high nibble and the command, b[3] the info.
void convertColumn(ReaderContext& context, const std::uint8_t* pattern, int fileChannel, TrackColumn& column) {
  const soundkit::InstrumentRecord* instruments = context.module.instruments;
  column.clear();
  // An instrument is added only when it differs from the last one in this column, so each column's
  // first instrument is always added.
  std::optional<std::uint8_t> lastInstrument;
  for (std::uint8_t row = 0; row < stm::kRows; ++row) {
    const std::uint8_t* b = pattern + (row * stm::kChannels + fileChannel) * stm::kCellBytes;
    const std::uint8_t instrument = b[1] >> 3;
    // b[1] 0x0A and b[2] 0x84 give 64 + 2 = 66, which the clamp below turns into 65, no volume.
    std::uint8_t volume = static_cast<std::uint8_t>(((b[2] & 0xF0) >> 1) + (b[1] & 7));
    std::uint8_t command = b[2] & 15;
    const std::uint8_t info = b[3];
    if (command == 7) {  // G
      column.add(row, code::kTonePortamento, info);
      command = 0;
    } else if (command == 11) {  // K: the slide goes on at its speed
      // K keeps the running tone portamento going with parameter 0; writeCommand then adds its
      // slide.
      column.add(row, code::kTonePortamento, std::uint8_t{0});
    }
    volume = std::min(volume, kNoVolume);
    if (b[0] != stm::kEmptyNote) {
      const int note = (b[0] & 15) + 12 * (b[0] >> 4) + kFirstNote;
      if (instrument != 0) {
        const std::uint8_t k = instrument - 1;
        if (k != lastInstrument) {
          column.addInstrument(context, row, k);
          lastInstrument = k;
        }
        // With no volume in the cell the instrument's default is used; with no instrument the note
        // is written with kKeepVolume.
        if (volume == kNoVolume) volume = instruments[k].volume;
      }
      // Higher notes are dropped, while the instrument change and the command are still written.
      if (note <= code::kLastNote)
        column.add(row, static_cast<std::uint8_t>(note), volume >= kNoVolume ? soundkit::kKeepVolume : std::min(volume, soundkit::kMaxVolume));
    } else if (volume < kNoVolume) {
      // Without a note, a volume of 0 to 64 becomes a set-volume command.
      column.add(row, code::kSetVolume, volume);
    }
    writeCommand(column, row, command, info);
  }
}

}  // namespace

// Reads the header, then the patterns, then the samples at their paragraphs; returns the first
// failure, or a positive sample-loading code after emptying instruments left without data.
std::int16_t readStm(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;

  std::vector<std::uint8_t> header(stm::kPatternsOffset);
  if (!context.file.read(header)) return load::kFileFailed;
  const std::uint8_t patternCount = header[stm::kPatternCountOffset];

  // Instruments. 31 of them, 32 instruments' worth of bytes counted as the format always has.
  if (std::int16_t r = context.allocateInstruments(stm::kSampleCount, stm::kSampleCount); r != load::kLoaded) return r;
  std::array<std::uint32_t, stm::kSampleCount> dataOffsets{};
  for (int i = 0; i < stm::kSampleCount; ++i) {
    const std::span<const std::uint8_t, stm::kSampleRecordBytes> record(header.data() + stm::kSampleRecordsOffset + i * stm::kSampleRecordBytes,
                                                                       stm::kSampleRecordBytes);
    fillInstrument(module.instruments[i], record);
    // Paragraph number times paragraph size, kept because sample data is read only after the
    // patterns.
    dataOffsets[i] = std::uint32_t{formats::le16At<stm::sample::kDataParagraphOffset>(record)} * stm::kParagraphBytes;
  }

  // Positions: up to the first 99.
  const std::uint8_t* orders = header.data() + stm::kOrderListOffset;
  // With no 99 in the list, all 128 entries are positions.
  const auto positionCount = static_cast<std::uint8_t>(std::find(orders, orders + stm::kOrderEntries, stm::kFirstNotOrder) - orders);
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = stm::kRows;
    context.patternUsed[orders[i]] = true;
    // Tracks are numbered four per pattern from 1: pattern 2 plays tracks 9 to 12.
    for (int c = 0; c < stm::kChannels; ++c) position.tracks[c].number = static_cast<std::uint16_t>(4 * orders[i] + c + 1);
  }

  // Patterns.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(4 * patternCount)); r != load::kLoaded) return r;
  std::vector<std::uint8_t> pattern(stm::kPatternBytes);
  TrackMaker tracks(context);
  TrackColumn column;
  for (int p = 0; p < patternCount; ++p) {
    // Each of an unplayed pattern's four tracks still goes through tracks.skip, so the calls per
    // pattern match those of a pattern that is read.
    if (context.skipUnused && !context.patternUsed[p]) {
      context.file.skip(stm::kPatternBytes);
      for (int c = 0; c < stm::kChannels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    if (!context.file.read(pattern)) return load::kFileFailed;
    for (int c = 0; c < stm::kChannels; ++c) {
      convertColumn(context, pattern.data(), kFileChannelOf[c], column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // Samples, each at its own paragraph, signed.
  std::int16_t result = load::kLoaded;
  // A positive result also ends the loop, so no later sample is read.
  for (int i = 0; i < stm::kSampleCount && result == load::kLoaded; ++i) {
    soundkit::InstrumentRecord& instrument = module.instruments[i];
    // Empty instruments, and under -s those whose type is still 0, get no data.
    if (instrument.length == 0 || (context.skipUnused && instrument.type == 0)) {
      instrument.length = instrument.loopStart = instrument.loopEnd = 0;
      continue;
    }
    if (!context.file.seek(dataOffsets[i])) return load::kFileFailed;
    result = loadSample(context, static_cast<std::uint8_t>(i), true, false);
    if (result < 0) return result;
  }
  // After a positive code, each instrument left without sample data gets zero length and loop.
  if (result != load::kLoaded) {
    for (int i = 0; i < stm::kSampleCount; ++i)
      if (!module.instruments[i].sample) module.instruments[i].length = module.instruments[i].loopStart = module.instruments[i].loopEnd = 0;
  }
  resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
