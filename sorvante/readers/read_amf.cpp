// The AMF reader: the sound kit's own module record as it is written to disk. A header whose
// length depends on the version, the positions, the instruments (a 65-byte record or the older
// 59-byte one), the track map, the stored tracks, then the unsigned sample data one block per
// sample number. The file is small and read whole, then taken apart by a bounded reader.
//
// Version 10 comes in two layouts: a 40-byte header with 65-byte instruments, and the one real
// files have, a 57-byte header (channel count at 40 and a channel order at 41, as in version 9)
// with either the 65-byte record or an older 59-byte one (a 32-bit length, the rate, the volume
// and a 16-bit loop start, the loop running to the sample's end). The file's own bytes decide:
// the first of these readings whose tracks and sample data end exactly where the file ends is
// read; when none does, the 40-byte header with 65-byte records.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/amf_layout.h"
#include "formats/byte_reader.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace amf = formats::amf;
namespace code = soundkit::code;

constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::uint8_t kDefaultChannels = 4;
constexpr std::array<std::int8_t, 4> kPan4 = {soundkit::kPanLeft, soundkit::kPanRight, soundkit::kPanRight, soundkit::kPanLeft};

enum class Record { full, old, version10Old };

struct Layout {
  std::size_t headerBytes;
  Record record;
  bool channelCount;  // the header holds a channel count at 40 and 16 bytes at 41
  bool panning;       // those 16 bytes are the panning (else a channel order)
};

Layout layoutOf(std::uint8_t version) {
  switch (version) {
    case 1:
    case 8: return {amf::kShortHeaderBytes, Record::old, false, false};
    case 9: return {amf::kPanningHeaderBytes, Record::old, true, false};
    case 10: return {amf::kShortHeaderBytes, Record::full, false, false};
    case 11: return {amf::kPanningHeaderBytes, Record::full, true, true};
    default: return {amf::kFullHeaderBytes, Record::full, true, true};
  }
}

struct Instrument {
  soundkit::InstrumentRecord record{};
  std::uint16_t sampleNumber = 0;
  std::optional<std::size_t> block;  // which stored sample block it plays
};

// The file taken apart by one layout; nullopt when the bytes end before the tracks do.
struct Parsed {
  std::uint8_t channels = kDefaultChannels;
  std::size_t positionsAt = 0;
  std::vector<Instrument> instruments;
  std::vector<std::uint32_t> sampleSizes;  // of sample numbers 1, 2, ...
  std::vector<std::uint16_t> trackMap;
  std::vector<std::span<const std::uint8_t>> storedTracks;  // the events of each, as stored
  std::size_t samplesAt = 0;
  std::uint64_t samplesEnd = 0;
};

std::optional<Instrument> instrumentOf(formats::ByteReader& bytes, Record kind) {
  const auto r = bytes.take(kind == Record::full ? amf::kInstrumentBytes : amf::kOldInstrumentBytes);
  if (!r) return std::nullopt;
  const formats::ByteReader f(*r);
  Instrument instrument;
  soundkit::InstrumentRecord& record = instrument.record;
  record.type = (*r)[amf::instrument::kTypeOffset];
  for (std::size_t i = 0; i + 1 < amf::instrument::kNameBytes && (*r)[amf::instrument::kNameOffset + i] != 0; ++i)
    record.name[i] = static_cast<char>((*r)[amf::instrument::kNameOffset + i]);
  for (std::size_t i = 0; i + 1 < amf::instrument::kFileNameBytes && (*r)[amf::instrument::kFileNameOffset + i] != 0; ++i)
    record.fileName[i] = static_cast<char>((*r)[amf::instrument::kFileNameOffset + i]);
  if (kind == Record::full) {
    namespace in = amf::instrument;
    instrument.sampleNumber = *f.u16leAt(in::kSampleOffset);
    record.length = *f.u32leAt(in::kLengthOffset);
    record.rateHz = *f.u16leAt(in::kRateOffset);
    record.volume = *f.u8At(in::kVolumeOffset);
    record.loopStart = *f.u32leAt(in::kLoopStartOffset);
    record.loopEnd = *f.u32leAt(in::kLoopEndOffset);
  } else if (kind == Record::version10Old) {
    namespace in = amf::old_instrument;
    constexpr std::size_t kRateOffset = 54, kVolumeOffset = 56, kLoopStartOffset = 57;
    instrument.sampleNumber = *f.u16leAt(in::kSampleOffset);
    record.length = *f.u32leAt(in::kLengthOffset);
    record.rateHz = *f.u16leAt(kRateOffset);
    record.volume = *f.u8At(kVolumeOffset);
    record.loopStart = *f.u16leAt(kLoopStartOffset);
    record.loopEnd = record.loopStart != 0 ? record.length : 0;
  } else {
    namespace in = amf::old_instrument;
    instrument.sampleNumber = *f.u16leAt(in::kSampleOffset);
    record.length = *f.u16leAt(in::kLengthOffset);
    record.rateHz = *f.u16leAt(in::kRateOffset);
    record.volume = *f.u8At(in::kVolumeOffset);
    record.loopStart = *f.u16leAt(in::kLoopStartOffset);
    record.loopEnd = *f.u16leAt(in::kLoopEndOffset);
    if (record.loopEnd == in::kNoLoopEnd) record.loopEnd = 0;
  }
  if (record.loopEnd == 0) record.loopStart = 0;
  return instrument;
}

std::optional<Parsed> parse(std::span<const std::uint8_t> file, std::uint8_t version, const Layout& layout) {
  formats::ByteReader bytes(file);
  Parsed parsed;
  const std::uint8_t instrumentCount = file[amf::kInstrumentCountOffset];
  const std::uint8_t positionCount = file[amf::kPositionCountOffset];
  const std::uint16_t trackCount = *bytes.u16leAt(amf::kTrackCountOffset);
  if (layout.channelCount) {
    const auto channels = bytes.u8At(amf::kChannelCountOffset);
    if (!channels) return std::nullopt;
    parsed.channels = *channels;
  }
  if (parsed.channels == 0 || parsed.channels > soundkit::kMaxChannels) return std::nullopt;
  if (!bytes.seek(layout.headerBytes)) return std::nullopt;
  parsed.positionsAt = bytes.position();
  const std::size_t positionBytes = (amf::hasPositionRowCounts(version) ? amf::kRowCountBytes : 0) + amf::kTrackNumberBytes * parsed.channels;
  if (!bytes.skip(positionBytes * positionCount)) return std::nullopt;
  for (int i = 0; i < instrumentCount; ++i) {
    auto instrument = instrumentOf(bytes, layout.record);
    if (!instrument) return std::nullopt;
    // Samples are stored in the order instruments first name them: a number above those met so
    // far is the next block, as long as this instrument says.
    if (instrument->sampleNumber > parsed.sampleSizes.size()) {
      instrument->block = parsed.sampleSizes.size();
      parsed.sampleSizes.push_back(instrument->record.length);
    } else if (instrument->sampleNumber != 0) {
      instrument->block = instrument->sampleNumber - 1u;
    }
    parsed.instruments.push_back(*instrument);
  }
  std::uint16_t stored = 0;
  for (int i = 0; i < trackCount; ++i) {
    const auto n = bytes.u16le();
    if (!n) return std::nullopt;
    parsed.trackMap.push_back(*n);
    stored = std::max(stored, *n);
  }
  for (int i = 0; i < stored; ++i) {
    const auto count = bytes.u16le();
    if (!count || !bytes.skip(1)) return std::nullopt;
    const std::size_t eventBytes = amf::kEventBytes * (*count + (amf::countsEndMarker(version) || *count == 0 ? 0 : 1));
    const auto events = bytes.take(eventBytes);
    if (!events) return std::nullopt;
    parsed.storedTracks.push_back(*events);
  }
  parsed.samplesAt = bytes.position();
  parsed.samplesEnd = parsed.samplesAt;
  for (std::uint32_t size : parsed.sampleSizes) parsed.samplesEnd += size;
  return parsed;
}

// The events of a stored track the kit can play: in row order, rows 0 to 63, known codes, up to
// the first end marker, which is always written.
std::vector<soundkit::TrackEvent> playableEvents(std::span<const std::uint8_t> stored) {
  std::vector<soundkit::TrackEvent> events;
  int lastRow = 0;
  for (std::size_t at = 0; at + amf::kEventBytes <= stored.size(); at += amf::kEventBytes) {
    const soundkit::TrackEvent e{stored[at], stored[at + 1], stored[at + 2]};
    if (soundkit::isEndMarker(e)) break;
    if (e.row >= soundkit::kRowsPerPosition || e.row < lastRow || e.code > code::kLastCommand) continue;
    lastRow = e.row;
    events.push_back(e);
  }
  events.push_back(soundkit::kEndEvent);
  return events;
}

}  // namespace

std::int16_t readAmf(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;
  std::vector<std::uint8_t> file(context.file.length());
  if (!context.file.seek(0) || !context.file.read(file)) return load::kFileFailed;
  if (file.size() < amf::kShortHeaderBytes) return file.size() >= 4 && formats::ByteReader(file).matchesAt(0, amf::kSignature) ? load::kFileFailed : load::kUnsupported;
  const formats::ByteReader header(file);
  const std::uint8_t version = file[amf::kVersionOffset];
  if (!header.matchesAt(0, amf::kSignature) || !amf::isVersionRead(version)) return load::kUnsupported;

  Layout layout = layoutOf(version);
  std::optional<Parsed> parsed;
  if (version == 10) {
    for (const Layout candidate : {Layout{amf::kShortHeaderBytes, Record::full, false, false},
                                   Layout{amf::kPanningHeaderBytes, Record::full, true, false},
                                   Layout{amf::kPanningHeaderBytes, Record::version10Old, true, false},
                                   Layout{amf::kShortHeaderBytes, Record::version10Old, false, false}}) {
      auto attempt = parse(file, version, candidate);
      if (attempt && attempt->samplesEnd == file.size()) {
        layout = candidate;
        parsed = std::move(attempt);
        break;
      }
    }
  }
  if (!parsed) parsed = parse(file, version, layout);
  if (!parsed) {
    // A channel count the record cannot hold is no damage but a song it cannot play.
    const auto channels = header.u8At(amf::kChannelCountOffset);
    if (layout.channelCount && channels && (*channels == 0 || *channels > soundkit::kMaxChannels)) return load::kUnsupported;
    return load::kFileFailed;
  }

  // Header fields.
  module.channelCount = parsed->channels;
  for (int c = 0; c < soundkit::kMaxChannels; ++c) {
    if (c >= parsed->channels) module.panning[c] = 0;
    else if (layout.panning) module.panning[c] = static_cast<std::int8_t>(std::clamp<int>(static_cast<std::int8_t>(file[amf::kPanningOffset + c]), -63, 63));
    else module.panning[c] = kPan4[c % 4];  // versions 9 and 10 store a channel order there: tracks keep their order
  }
  if (amf::hasTempoAndSpeed(version)) {
    module.tempo = file[amf::kTempoOffset];
    module.speed = file[amf::kSpeedOffset];
  }

  // Positions, instruments and the track table.
  const std::uint8_t positionCount = file[amf::kPositionCountOffset];
  const auto instrumentCount = static_cast<std::uint8_t>(parsed->instruments.size());
  const auto trackCount = static_cast<std::uint16_t>(parsed->trackMap.size());
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(instrumentCount, 1), instrumentCount); r != load::kLoaded) return r;
  if (std::int16_t r = context.allocateTrackTable(trackCount); r != load::kLoaded) return r;
  formats::ByteReader positions(file);
  positions.seek(parsed->positionsAt);
  for (int i = 0; i < positionCount; ++i) {
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = amf::hasPositionRowCounts(version) ? *positions.u16le() : soundkit::kRowsPerPosition;
    for (int c = 0; c < parsed->channels; ++c) position.tracks[c].number = *positions.u16le();
  }
  for (int i = 0; i < instrumentCount; ++i) module.instruments[i] = parsed->instruments[i].record;

  // Stored tracks, each allocated once and referred to by every track number that maps to it.
  std::vector<soundkit::Track*> made(parsed->storedTracks.size(), nullptr);
  for (std::size_t i = 0; i < parsed->storedTracks.size(); ++i) {
    if (parsed->storedTracks[i].empty()) continue;  // an event count of 0: no track
    const std::vector<soundkit::TrackEvent> events = playableEvents(parsed->storedTracks[i]);
    const auto count = static_cast<std::uint32_t>(events.size());
    const std::uint32_t bytes = soundkit::kEventBytes * (count + 1);
    auto* track = static_cast<soundkit::Track*>(context.kit.KitAlloc(bytes));
    if (!track) {
      for (soundkit::Track* earlier : made)
        if (earlier) context.kit.KitFree(earlier);
      return load::kOutOfMemory;
    }
    module.size += bytes;
    soundkit::setTrackEventCount(track, static_cast<std::uint16_t>(count));
    std::memcpy(soundkit::trackEvents(track), events.data(), count * soundkit::kEventBytes);
    made[i] = track;
  }
  for (std::uint16_t n = 1; n <= trackCount; ++n) {
    const std::uint16_t stored = parsed->trackMap[n - 1u];
    module.trackTable[n] = stored != 0 ? made[stored - 1u] : nullptr;
  }

  // Sample data, one block per sample number; instruments naming the same number share it.
  std::size_t at = parsed->samplesAt;
  for (std::size_t s = 0; s < parsed->sampleSizes.size(); ++s) {
    const std::uint32_t size = parsed->sampleSizes[s];
    if (size == 0) continue;
    if (at + size > file.size()) return load::kFileFailed;
    auto* data = static_cast<std::uint8_t*>(context.kit.KitAlloc(size));
    if (!data) return load::kOutOfMemory;
    module.size += size;
    std::memcpy(data, file.data() + at, size);
    at += size;
    for (int i = 0; i < instrumentCount; ++i) {
      if (parsed->instruments[i].block != s) continue;
      soundkit::InstrumentRecord& instrument = module.instruments[i];
      instrument.sample = data;
      instrument.length = std::min(instrument.length, size);
      if (instrument.loopEnd > instrument.length) instrument.loopEnd = instrument.length;
      if (instrument.loopEnd <= instrument.loopStart) instrument.loopStart = instrument.loopEnd = 0;
    }
  }
  for (int i = 0; i < instrumentCount; ++i)
    if (!module.instruments[i].sample) module.instruments[i].length = module.instruments[i].loopStart = module.instruments[i].loopEnd = 0;

  resolveTrackNumbers(context);
  return load::kLoaded;
}

}  // namespace sorvante
