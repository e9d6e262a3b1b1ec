// Making, sharing and resolving tracks.
#include "sorvante/readers/track_maker.h"

#include <cstring>

#include "sorvante/readers/load_codes.h"

namespace sorvante {

namespace {

// A 64-bit FNV-1a hash over the events' raw bytes, used only as the multimap key. Equal keys are
// confirmed byte by byte in findShared.
std::uint64_t hashOf(const soundkit::TrackEvent* events, std::size_t count) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(events);
  for (std::size_t i = 0; i < count * soundkit::kEventBytes; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

void TrackColumn::addInstrument(ReaderContext& context, std::uint8_t row, std::uint8_t instrument) {
  add(row, soundkit::code::kSetInstrument, instrument);
  // The event is added either way, but only an instrument inside the array is marked as played.
  if (context.module.instruments && instrument < context.module.instrumentCount) context.module.instruments[instrument].type = 1;
}

soundkit::Track* TrackMaker::findShared(const std::vector<soundkit::TrackEvent>& events) const {
  // Only tracks with an equal hash are examined. Both the count and the bytes must match, so a
  // hash collision never shares a track.
  auto [first, last] = made_.equal_range(hashOf(events.data(), events.size()));
  for (auto it = first; it != last; ++it) {
    soundkit::Track* track = it->second;
    if (soundkit::trackEventCount(track) == events.size() &&
        std::memcmp(soundkit::trackEvents(track), events.data(), events.size() * soundkit::kEventBytes) == 0)
      return track;
  }
  return nullptr;
}

std::int16_t TrackMaker::make(const TrackColumn& column) {
  // Only a reader that numbers beyond its own table can fail here.
  if (next_ >= context_.trackTableEntries()) return load::kFileFailed;
  // An empty column uses up a number but no memory, and its table entry stays null.
  if (column.events().empty()) return store(nullptr);
  std::vector<soundkit::TrackEvent> events = column.events();
  // The end event is stored and compared with the others, so the count includes it: 3 events make
  // a count of 4.
  events.push_back(soundkit::kEndEvent);
  if (context_.skipUnused && madeAny_) {
    if (soundkit::Track* shared = findShared(events)) return store(shared);
  }
  const auto count = static_cast<std::uint32_t>(events.size());
  // The allocation is one event size larger than the events themselves; a count of 4 takes 5 ×
  // kEventBytes. module.size grows by this sum.
  const std::uint32_t bytes = soundkit::kEventBytes * count + soundkit::kEventBytes;
  auto* track = static_cast<soundkit::Track*>(context_.kit.KitAlloc(bytes));
  if (!track) return load::kOutOfMemory;
  context_.module.size += bytes;
  soundkit::setTrackEventCount(track, static_cast<std::uint16_t>(count));
  std::memcpy(soundkit::trackEvents(track), events.data(), count * soundkit::kEventBytes);
  madeAny_ = true;
  // Tracks are remembered only under -s, so findShared can find something only then.
  if (context_.skipUnused) made_.emplace(hashOf(events.data(), events.size()), track);
  return store(track);
}

std::int16_t TrackMaker::skip() {
  if (next_ >= context_.trackTableEntries()) return load::kFileFailed;
  return store(nullptr);
}

std::int16_t TrackMaker::store(soundkit::Track* track) {
  // Writes the entry and advances, so each make or skip uses up exactly one number.
  context_.module.trackTable[next_++] = track;
  return load::kLoaded;
}

void resolveTrackNumbers(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  if (!module.positions) return;
  for (int p = 0; p < module.positionCount; ++p) {
    for (soundkit::TrackReference& reference : module.positions[p].tracks) {
      const std::uint16_t n = reference.number;
      // Number 0 and numbers past the table resolve to no track. reference.number keeps its value.
      reference.track = n != 0 && n < context.trackTableEntries() ? module.trackTable[n] : nullptr;
    }
  }
}

}  // namespace sorvante
