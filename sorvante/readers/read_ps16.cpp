// The "PS16" module reader: a 747-byte header with the order list and 31 sample records of 17
// bytes, patterns of variable size whose bodies hold one event list per channel (16 of them,
// each ended by 0xFF), then delta-coded signed samples. Effects are MOD's.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/ps16_layout.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace ps16 = formats::ps16;

// Reads a PS16 module in stages: header and instruments, a walk over the pattern heads, the
// pattern bodies, then the sample data. The walk finds each pattern's start and row count, so
// positions can be numbered 16*pattern + channel + 1 before any track is built. Tracks are then
// made in pattern order, 16 per pattern, real or skipped, to match those numbers. Each pattern
// body is split into per-channel event lists, and their cells go through writeModCell.
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::uint8_t kFirstNote = 35;
constexpr std::size_t kPatternDataLengthOffset = 87;
constexpr std::uint32_t kRateBase = 7163008;
constexpr std::array<std::uint16_t, 16> kFinetunePeriods = {856, 850, 844, 838, 832, 826, 820, 814, 907, 900, 894, 887, 881, 875, 868, 862};
constexpr int kMaxEventsPerList = 64;

// Reads record i at kSampleRecordsOffset + i * kSampleRecordStride. The rate comes from the low
// nibble of the finetune byte: 0 picks period 856, giving 7163008 / 856 = 8368 Hz, and 8 picks
// 907, giving 7897 Hz.
void fillInstrument(soundkit::InstrumentRecord& instrument, const formats::ByteReader& header, int i) {
  const std::size_t at = ps16::kSampleRecordsOffset + ps16::kSampleRecordStride * static_cast<std::size_t>(i);
  instrument = soundkit::InstrumentRecord{};  // no name, no sample, nothing to play
  std::memcpy(instrument.name, "SAMPLE ", 7);
  // Names run by letter from 'A': sample 0 is "SAMPLE A", sample 1 "SAMPLE B".
  instrument.name[7] = static_cast<char>(65 + i);
  instrument.rateHz = static_cast<std::uint16_t>(kRateBase / kFinetunePeriods[*header.u8At(at + ps16::sample::kFinetuneOffset) & 15]);
  instrument.volume = *header.u8At(at + ps16::sample::kVolumeOffset);
  instrument.length = *header.u32leAt(at + ps16::sample::kLengthOffset);
  instrument.loopStart = *header.u32leAt(at + ps16::sample::kLoopStartOffset);
  const std::uint32_t loopLength = *header.u32leAt(at + ps16::sample::kLoopLengthOffset);
  // The loop ends at start plus length. A loop longer than the whole sample is dropped, and a
  // dropped loop also clears its start.
  instrument.loopEnd = instrument.loopStart + loopLength;
  if (loopLength > instrument.length) instrument.loopEnd = 0;
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
}

// The events of one channel list, read from `list` until its 0xFF. Rows that do not rise, or
// lie past the last row, end the list: the kit needs its events in row order.
void convertList(ReaderContext& context, formats::ByteReader list, TrackColumn& column) {
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  int row = -1;
  // At most 64 events are read per list. A first byte at or above kShortEventFlag is itself the
  // note byte and takes the row after the previous event (row 0 for the first). A smaller first
  // byte is the row, and the note byte follows it.
  for (int events = 0; events < kMaxEventsPerList; ++events) {
    const auto first = list.u8();
    // Running out of bytes ends the list as the end marker does.
    if (!first || *first == ps16::kListEnd) return;
    std::uint8_t noteByte = *first;
    int eventRow = row + 1;
    if (*first < ps16::kShortEventFlag) {
      eventRow = *first;
      const auto note = list.u8();
      if (!note) return;
      noteByte = *note;
    }
    const auto command = list.u8();
    const auto parameter = list.u8();
    // The reader running dry before the parameter byte also ends the list.
    if (!parameter || eventRow < std::max(row, 0) || eventRow >= soundkit::kRowsPerPosition) return;
    row = eventRow;
    ModCell cell;
    // The low 6 bits hold the note, shifted by kFirstNote. Bit 6 is the instrument's high bit, and
    // the command's high nibble gives its low four: note byte 0x45 with command 0x3A gives note
    // 40, instrument 19 and effect 0xA.
    if (const int n = noteByte & 63; n != 0) cell.note = static_cast<std::uint8_t>(n + kFirstNote);
    cell.instrument = static_cast<std::uint8_t>(((noteByte >> 6) & 1) << 4 | (*command >> 4));
    cell.effect = *command & 15;
    cell.parameter = *parameter;
    writeModCell(context, column, static_cast<std::uint8_t>(row), cell, lastInstrument, ps16::kSampleCount);
  }
}

}  // namespace

// Returns load::kLoaded, load::kFileFailed, or a code from the allocation, track and sample calls.
// Track numbers are resolved only after a full load or one with cut samples.
std::int16_t readPs16(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;
  // The whole header, up to the first pattern, is read at once; every later header field comes
  // from this copy.
  std::vector<std::uint8_t> headerBytes(ps16::kPatternsOffset);
  if (!context.file.seek(0) || !context.file.read(headerBytes)) return load::kFileFailed;
  const formats::ByteReader header(headerBytes);

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(ps16::kSampleCount, ps16::kSampleCount); r != load::kLoaded) return r;
  for (int i = 0; i < ps16::kSampleCount; ++i) fillInstrument(module.instruments[i], header, i);

  // Positions, with the row counts found by walking the patterns.
  const std::uint8_t* orders = headerBytes.data() + ps16::kOrdersOffset;
  const std::uint8_t songLength = std::min<std::uint8_t>(headerBytes[ps16::kSongLengthOffset], ps16::kOrderEntries);
  // The pattern count is the highest entry in the whole order table plus one, not only the highest
  // within the song length.
  const int patterns = *std::max_element(orders, orders + ps16::kOrderEntries) + 1;
  std::vector<std::uint32_t> starts(static_cast<std::size_t>(patterns));
  std::vector<std::uint8_t> rowCounts(static_cast<std::size_t>(patterns));
  std::uint32_t at = ps16::kPatternsOffset;
  for (int p = 0; p < patterns; ++p) {
    std::array<std::uint8_t, ps16::kPatternHeadBytes> head{};
    if (!context.file.seek(at) || !context.file.read(head)) return load::kFileFailed;
    // Each pattern head begins with a little-endian size that includes the head; its third byte is
    // the row count. After the loop, `at` lies past the last pattern.
    const std::uint16_t size = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
    if (size < ps16::kPatternHeadBytes) return load::kFileFailed;  // a pattern must at least hold its head
    starts[p] = at;
    rowCounts[p] = head[2];
    at += size;
  }
  if (std::int16_t r = context.allocatePositions(songLength); r != load::kLoaded) return r;
  for (int i = 0; i < songLength; ++i) {
    module.positions[i].rowCount = rowCounts[orders[i]];
    context.patternUsed[orders[i]] = true;
    for (unsigned c = 0; c < ps16::kChannels; ++c) module.positions[i].tracks[c].number = static_cast<std::uint16_t>(16 * orders[i] + c + 1);
  }

  // Patterns.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(16 * patterns)); r != load::kLoaded) return r;
  TrackMaker tracks(context);
  TrackColumn column;
  std::vector<std::uint8_t> body;
  for (int p = 0; p < patterns; ++p) {
    // A pattern's size is the gap to the next pattern's start, or to the end found by the walk.
    const std::uint32_t size = (p + 1 < patterns ? starts[p + 1] : at) - starts[p];
    // With skipUnused, a pattern that no position plays still takes its 16 track slots as skips,
    // so later numbers stay in step.
    if (context.skipUnused && !context.patternUsed[p]) {
      for (unsigned c = 0; c < ps16::kChannels; ++c)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    body.resize(size - ps16::kPatternHeadBytes);
    if (!context.file.seek(starts[p] + ps16::kPatternHeadBytes) || !context.file.read(body)) return load::kFileFailed;
    std::size_t listStart = 0;
    for (unsigned c = 0; c < ps16::kChannels; ++c) {
      // A body with fewer lists than channels leaves the rest silent.
      formats::ByteReader list(std::span<const std::uint8_t>(body).subspan(std::min(listStart, body.size())));
      convertList(context, list, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
      // The next list begins after the next 0xFF from this list's start, found apart from how far
      // convertList read. With no 0xFF left, the later lists start past the end and come out
      // empty.
      const auto end = std::find(body.begin() + static_cast<std::ptrdiff_t>(std::min(listStart, body.size())), body.end(), ps16::kListEnd);
      listStart = static_cast<std::size_t>(end - body.begin()) + 1;
    }
  }

  // Samples: delta-coded, decoded before a short loop is repeated.
  if (!context.file.seek(ps16::kPatternsOffset + *header.u32leAt(kPatternDataLengthOffset))) return load::kFileFailed;
  std::int16_t result = load::kLoaded;
  std::vector<std::uint8_t> data;
  for (int i = 0; i < ps16::kSampleCount; ++i) {
    soundkit::InstrumentRecord& instrument = module.instruments[i];
    // Once any result other than kLoaded comes back, every later sample is left empty instead of
    // read.
    if (result != load::kLoaded) {
      instrument.length = instrument.loopStart = instrument.loopEnd = 0;
      continue;
    }
    if (context.skipUnused && instrument.type == 0) {
      result = loadSample(context, static_cast<std::uint8_t>(i), true);  // skips its data
      continue;
    }
    // Up to kMaxSampleBytes are kept, and the rest of a longer sample is skipped, so the next
    // sample starts at its own data.
    const std::uint32_t kept = std::min(instrument.length, soundkit::kMaxSampleBytes);
    data.resize(kept);
    data.resize(context.file.readSome(data));
    if (instrument.length > kept) context.file.skip(instrument.length - kept);
    std::uint8_t value = 0;
    // Each byte is a difference from the previous value, summed modulo 256 from 0: stored 5, 3,
    // 250 give 5, 8, 2.
    for (std::uint8_t& b : data) b = value = static_cast<std::uint8_t>(value + b);
    if (data.size() < kept) instrument.length = static_cast<std::uint32_t>(data.size()) + 1;  // reported as cut below
    else instrument.length = kept;
    result = storeSample(context, static_cast<std::uint8_t>(i), data, true);
    if (result < 0) return result;
  }
  if (result == load::kLoaded || result == load::kSamplesCut) resolveTrackNumbers(context);
  return result;
}

}  // namespace sorvante
