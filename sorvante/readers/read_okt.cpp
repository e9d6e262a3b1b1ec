// The OKT reader: "OKTASONG", then chunks of a 4-character name and a big-endian length. Sample
// records ("SAMP"), speed, pattern count and song length, the order list, one "PBOD" chunk per
// pattern and one "SBOD" chunk per sample, in file order. Tracks are numbered for 8 channels a
// pattern; at the end the channel count becomes the widest pattern's.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/okt_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace okt = formats::okt;
namespace code = soundkit::code;

// Turns an OKT song into the kit's module record by walking its chunks once, from start to end.
// Some chunks fill state that later ones need: the sample records, the pattern count that sizes
// the track table, and the order list. Each pattern body then yields 8 track slots through
// TrackMaker, real or skipped, so track 8*p+c+1 belongs to pattern p, channel c. Sample bodies are
// matched to instrument records in the order they appear in the file. After the walk, the order
// list becomes positions, track numbers are resolved, and the channel count is set to the widest
// pattern seen.
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::uint16_t kRate = 8368;
constexpr std::uint8_t kFirstNote = 47;
constexpr int kTrackSlots = 8;  // tracks numbered per pattern
constexpr int kRows = 64;

// Builds one instrument from its fixed-size record, starting from a blank record so nothing from
// earlier use survives. The name is copied up to its first zero byte, at most 19 characters; the
// file name takes the first 12 of them. Repeat start and length are stored in 2-byte words and
// doubled into bytes: a repeat start of 100 and a length of 50 give loopStart 200 and loopEnd 300.
void fillInstrument(soundkit::InstrumentRecord& instrument, std::span<const std::uint8_t, okt::kSampleRecordBytes> record) {
  namespace sample = okt::sample;
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  for (std::size_t i = 0; i < 19 && record[i] != 0; ++i) {
    instrument.name[i] = static_cast<char>(record[i]);
    if (i < 12) instrument.fileName[i] = static_cast<char>(record[i]);
  }
  // No rate is read from the record, so every sample gets the same fixed rate.
  instrument.rateHz = kRate;
  instrument.volume = std::min<std::uint8_t>(formats::byteAt<sample::kVolumeOffset>(record), soundkit::kMaxVolume);
  instrument.length = formats::be32At<sample::kLengthOffset>(record);
  instrument.loopStart = 2u * formats::be16At<sample::kRepeatStartOffset>(record);
  const std::uint32_t loopLength = 2u * formats::be16At<sample::kRepeatLengthOffset>(record);
  // A repeat of one word (2 bytes) or less means no loop, so loopEnd stays 0 and loopStart is
  // cleared below.
  instrument.loopEnd = loopLength > 2 ? instrument.loopStart + loopLength : 0;
  if (instrument.loopEnd < instrument.loopStart) instrument.loopEnd = 0;
  // A loopless sample has both loop fields at 0.
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

// Maps one OKT effect number and its parameter onto kit codes; numbers not listed add nothing.
// Effect 2 is effect 1 with the parameter negated as a signed byte. Effect 28 sets the speed for
// parameters 1 to 31 and the tempo otherwise, 0 included.
void writeEffect(TrackColumn& column, std::uint8_t row, std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case 1: return column.add(row, code::kPortamento, parameter);
    case 2: return column.add(row, code::kPortamento, static_cast<std::int8_t>(-parameter));
    case 10:
    case 11:
    case 12: return column.add(row, code::kArpeggio, parameter);
    case 25: return column.add(row, code::kPositionJump, parameter);
    case 27: return column.add(row, code::kRetrigger, parameter);
    case 28: return column.add(row, parameter >= 1 && parameter <= 31 ? code::kSetSpeed : code::kSetTempo, parameter);
    // Effect 31 splits its parameter into bands of 16. 0x00-0x3F sets the volume; 0x45 slides by
    // 5; 0x55 fine-slides by -5; 0x63 slides by 3*16 = 48; 0x72 fine-slides by +2; 0x80 and above
    // add nothing.
    case 31:
      if (parameter < 0x40) return column.add(row, code::kSetVolume, parameter);
      if (parameter < 0x50) return column.add(row, code::kVolumeSlide, static_cast<std::uint8_t>(parameter - 0x40));
      if (parameter < 0x60) return column.add(row, code::kFineVolumeSlide, static_cast<std::int8_t>(-(parameter - 0x50)));
      if (parameter < 0x70) return column.add(row, code::kVolumeSlide, static_cast<std::uint8_t>((parameter - 0x60) * 16));
      if (parameter < 0x80) return column.add(row, code::kFineVolumeSlide, static_cast<std::uint8_t>(parameter - 0x70));
      return;
  }
}

// Converts one channel of a pattern into a freshly cleared column. Rows are stored one after
// another, each holding `width` cells of kNoteBytes, so cell (r, channel) starts at (r*width +
// channel) * kNoteBytes. Only the first 64 rows are read, even when the pattern claims more.
void convertColumn(ReaderContext& context, const std::uint8_t* rows, int rowCount, int width, int channel, TrackColumn& column) {
  const soundkit::ModuleRecord& module = context.module;
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  const int converted = std::min(rowCount, kRows);
  for (int r = 0; r < converted; ++r) {
    const auto row = static_cast<std::uint8_t>(r);
    const std::uint8_t* b = rows + (r * width + channel) * okt::kNoteBytes;
    // A stored note of 0 is empty; any other is shifted by kFirstNote, so stored note 1 becomes
    // 48.
    const int note = b[0] == 0 ? 0 : b[0] + kFirstNote;
    const std::uint8_t instrument = b[1];
    // An instrument byte at or beyond the number of records read gives neither a volume nor an
    // instrument change.
    const bool known = instrument < module.instrumentCount;
    std::optional<std::uint8_t> volume;
    // Samples count from 0: with a note, 0 is the first sample; without one it selects nothing.
    if ((instrument != 0 || note != 0) && known) {
      volume = module.instruments[instrument].volume;
      // lastInstrument starts empty on each call, so every column names its first instrument and
      // afterwards only the changes.
      if (instrument != lastInstrument) {
        column.addInstrument(context, row, instrument);
        lastInstrument = instrument;
      }
    }
    // Notes above the kit's last note are dropped, but a volume already taken from a named
    // instrument is still written as a set-volume command.
    if (note != 0 && note <= code::kLastNote) {
      if (b[2] != 12 && known) volume = module.instruments[instrument].volume;
      column.add(row, static_cast<std::uint8_t>(note), volume.value_or(soundkit::kKeepVolume));
    } else if (volume) {
      column.add(row, code::kSetVolume, *volume);
    }
    writeEffect(column, row, b[2], b[3]);
  }
  // A pattern shorter than 64 rows ends with a break on its last converted row: 32 rows put the
  // break on row 31.
  if (converted < kRows) column.add(static_cast<std::uint8_t>(std::max(converted - 1, 0)), code::kPatternBreak, std::uint8_t{0});
}

// Compares a chunk name byte for byte with text; differing lengths never match, so a 4-byte name
// matches only 4-character text.
bool named(std::span<const std::uint8_t> name, std::string_view text) {
  return std::equal(name.begin(), name.end(), text.begin(), text.end(), [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace

// Returns load::kLoaded, or the first failure code from an allocation, track or sample call. A
// pattern body is used only after the "SLEN" chunk has sized the track table, and a sample body
// only after the sample records.
std::int16_t readOkt(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;
  std::uint8_t songLength = 0;
  // Order bytes missing from the file stay 0, and patterns never read keep 0 rows.
  std::array<std::uint8_t, 256> orders{};
  std::array<std::uint16_t, 256> patternRows{};
  // The widest pattern so far, in channels; it only grows and never passes 8.
  int width = 0;
  int patternsRead = 0;
  int samplesRead = 0;
  std::uint16_t patternCount = 0;
  TrackMaker tracks(context);
  TrackColumn column;
  std::vector<std::uint8_t> data;

  std::uint32_t at = okt::kChunksOffset;
  const std::uint32_t fileLength = context.file.length();
  // Stops at a header that does not fit in the rest of the file, or (below) at a chunk claiming
  // more bytes than remain. Both checks are written so the unsigned subtraction cannot wrap.
  while (fileLength >= at && fileLength - at >= okt::kChunkHeaderBytes) {
    std::array<std::uint8_t, okt::kChunkHeaderBytes> head{};
    if (!context.file.seek(at) || !context.file.read(head)) break;
    const std::span<const std::uint8_t> name(head.data(), okt::kChunkNameBytes);
    const std::uint32_t length = (std::uint32_t{head[4]} << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
    const std::uint32_t left = fileLength - at - okt::kChunkHeaderBytes;
    if (length > left) break;
    // Every step seeks to `next` whatever its branch read, so a partly read chunk does not shift
    // the chunks after it.
    const std::uint32_t next = at + okt::kChunkHeaderBytes + length;

    // Only the first sample-record chunk whose length is a whole number of records is used. At
    // most 255 records are kept, and one instrument slot is allocated even for an empty chunk.
    if (named(name, okt::kSampleRecords) && length % okt::kSampleRecordBytes == 0 && !module.instruments) {
      const auto count = static_cast<std::uint8_t>(std::min<std::uint32_t>(length / okt::kSampleRecordBytes, 255));
      if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(count, 1), count); r != load::kLoaded) return r;
      for (int i = 0; i < count; ++i) {
        std::array<std::uint8_t, okt::kSampleRecordBytes> record{};
        if (!context.file.read(record)) break;
        fillInstrument(module.instruments[i], std::span<const std::uint8_t, okt::kSampleRecordBytes>(record));
      }
    } else if (named(name, okt::kSpeed) || named(name, okt::kSongLength) || named(name, "SLEN")) {
      std::array<std::uint8_t, 2> value{};
      if (length >= 2 && context.file.read(value)) {
        const auto word = static_cast<std::uint16_t>((value[0] << 8) | value[1]);
        if (named(name, okt::kSpeed)) module.speed = value[1];
        else if (named(name, okt::kSongLength)) songLength = value[1];
        else if (!module.trackTable) {
          patternCount = std::min<std::uint16_t>(word, 256);
          if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(kTrackSlots * patternCount)); r != load::kLoaded) return r;
        }
      }
    } else if (named(name, okt::kOrders)) {
      // At most 256 order bytes are read; the seek to `next` passes over any excess.
      const std::uint32_t count = std::min<std::uint32_t>(length, orders.size());
      if (!context.file.read(std::span<std::uint8_t>(orders.data(), count))) break;
    } else if (named(name, okt::kPatternBody) && module.trackTable && patternsRead < patternCount && length >= okt::kRowCountBytes) {
      std::array<std::uint8_t, 2> rowWord{};
      if (!context.file.read(rowWord)) break;
      const int rows = (rowWord[0] << 8) | rowWord[1];
      // Channels are the cell bytes divided by one row's worth: 64 rows and 2 + 64*4*kNoteBytes
      // bytes give 4 channels.
      const int channels = rows == 0 ? 0 : static_cast<int>((length - okt::kRowCountBytes) / (rows * okt::kNoteBytes));
      width = std::min(std::max(width, channels), kTrackSlots);
      patternRows[patternsRead] = static_cast<std::uint16_t>(rows);
      // Because the width never shrinks, the buffer is sized for the widest pattern so far and at
      // most 64 rows.
      data.resize(static_cast<std::size_t>(std::min(rows, kRows)) * width * okt::kNoteBytes);
      // A pattern narrower than the widest before it is read as wide as that, while its chunk lasts.
      const std::uint32_t got = context.file.readSome(std::span<std::uint8_t>(data.data(), std::min<std::size_t>(data.size(), length - 2)));
      // Cells the chunk did not fill read as no note, instrument 0 and effect 0, which adds
      // nothing.
      std::fill(data.begin() + got, data.end(), 0);
      // Every pattern takes all 8 track slots, real ones for its channels and skipped ones beyond,
      // which keeps track 8*p+c+1 on pattern p; a pattern with 0 rows is skipped whole.
      for (int c = 0; c < kTrackSlots; ++c) {
        if (c < width && rows > 0) {
          convertColumn(context, data.data(), rows, width, c, column);
          if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
        } else if (std::int16_t r = tracks.skip(); r != load::kLoaded) {
          return r;
        }
      }
      ++patternsRead;
    } else if (named(name, okt::kSampleBody) && samplesRead < module.instrumentCount) {
      soundkit::InstrumentRecord& instrument = module.instruments[samplesRead];
      instrument.length = std::min(instrument.length, length);  // the chunk holds the data
      // Only a negative result stops the read; other codes from loadSample are passed over.
      if (std::int16_t r = loadSample(context, static_cast<std::uint8_t>(samplesRead), true); r < 0) return r;
      ++samplesRead;
    }
    at = next;
  }
  // Samples whose chunk never came have no data.
  for (int i = samplesRead; i < module.instrumentCount; ++i) module.instruments[i].length = module.instruments[i].loopStart = module.instruments[i].loopEnd = 0;

  // Positions over the order list.
  if (std::int16_t r = context.allocatePositions(songLength); r != load::kLoaded) return r;
  for (int i = 0; i < songLength; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    // An order naming a pattern without a body gets 0 rows. One at or past the pattern count gets
    // no track numbers, but is still marked as used.
    position.rowCount = patternRows[orders[i]];
    context.patternUsed[orders[i]] = true;
    if (orders[i] >= patternCount) continue;
    // Track numbers are 1-based and follow making order: order 3, channel 2 gives 8*3 + 2 + 1 =
    // 27.
    for (int c = 0; c < kTrackSlots; ++c) position.tracks[c].number = static_cast<std::uint16_t>(kTrackSlots * orders[i] + c + 1);
  }
  if (module.trackTable) resolveTrackNumbers(context);
  // If no pattern body held a channel, the channel count is left as it was.
  if (width > 0) module.channelCount = static_cast<std::uint8_t>(width);
  // A song without sample records still gets one empty instrument slot.
  if (!module.instruments)
    if (std::int16_t r = context.allocateInstruments(1, 0); r != load::kLoaded) return r;
  return load::kLoaded;
}

}  // namespace sorvante
