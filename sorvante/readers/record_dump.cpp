// Text dump of a ModuleRecord. Shared tracks and samples show as one number or hash each.
#include "sorvante/readers/record_dump.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace sorvante {

namespace {

// A 32-bit FNV-1a hash over `count` bytes. It serves as a short fingerprint, so two dumps can be
// compared without printing sample or event bytes.
std::uint32_t fnv1a(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// Reads at most `capacity` characters and stops at the first NUL, so a name that fills its whole
// array without a terminator is not read past. Control characters, bytes from 0x7F up, the quote
// and the backslash become \xHH (a tab gives \x09), which keeps every name on one line inside
// unambiguous quotes.
std::string quoted(const char* text, std::size_t capacity) {
  std::string out = "\"";
  for (std::size_t i = 0; i < capacity && text[i]; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Each call writes one line. snprintf cuts text past 255 characters, which is why the name and
// panning lines are built by hand instead.
template <class... Args>
void line(std::string& out, const char* format, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), format, args...);
  out += buffer;
  out += '\n';
}

}  // namespace

// With no module, only the format (as 0) and the result are written, so a failed load still dumps
// two comparable lines.
std::string dumpRecord(const soundkit::ModuleRecord* module, std::int16_t result, EventDetail detail) {
  std::string out;
  line(out, "format %u", module ? module->formatCode : 0u);
  line(out, "result %d", result);
  if (!module) return out;
  const soundkit::ModuleRecord& m = *module;
  out += "name " + quoted(m.name, sizeof(m.name)) + "\n";
  line(out, "size %u", m.size);
  line(out, "fileSize %u", m.fileSize);
  line(out, "channels %u", m.channelCount);
  out += "panning";
  for (int c = 0; c < soundkit::kMaxChannels; ++c) out += " " + std::to_string(m.panning[c]);
  out += "\n";
  line(out, "tempo %u speed %u", m.tempo, m.speed);

  line(out, "instruments %u", m.instrumentCount);
  // A record with a null instrument array dumps its count line and no instrument lines.
  for (int i = 0; m.instruments && i < m.instrumentCount; ++i) {
    const soundkit::InstrumentRecord& r = m.instruments[i];
    std::string text = "instrument " + std::to_string(i) + " type " + std::to_string(r.type) + " name " + quoted(r.name, sizeof(r.name)) +
                       " file " + quoted(r.fileName, sizeof(r.fileName));
    char numbers[160];
    std::snprintf(numbers, sizeof(numbers), " length %u rate %u volume %u loop %u %u data %08x", r.length, r.rateHz, r.volume, r.loopStart,
                  r.loopEnd, r.sample ? fnv1a(r.sample, r.length) : 0u);
    out += text + numbers + "\n";
  }

  // Tracks by their first number in the table, so that shared tracks show as one.
  std::map<const soundkit::Track*, std::uint32_t> numberOf;
  // The table is read from entry 1 to trackCount inclusive, because track number 0 never names a
  // track. A pointer seen again keeps its first number, so a track shared by several entries
  // prints once.
  if (m.trackTable)
    for (std::uint32_t n = 1; n <= m.trackCount; ++n)
      if (m.trackTable[n] && !numberOf.count(m.trackTable[n])) numberOf[m.trackTable[n]] = n;

  line(out, "positions %u", m.positionCount);
  for (int p = 0; m.positions && p < m.positionCount; ++p) {
    const soundkit::PositionRecord& position = m.positions[p];
    std::string text = "position " + std::to_string(p) + " rows " + std::to_string(position.rowCount) + " tracks";
    for (int c = 0; c < soundkit::kMaxChannels; ++c) {
      const soundkit::Track* track = position.tracks[c].track;
      // "?" marks a track that no table entry points to, and "-" marks a channel without a track.
      text += " " + (track ? (numberOf.count(track) ? std::to_string(numberOf[track]) : std::string("?")) : std::string("-"));
    }
    out += text + "\n";
  }

  line(out, "tracks %u", m.trackCount);
  // numberOf is ordered by pointer value. Turning it round lists the tracks in ascending number
  // order, so the dump does not depend on where tracks were allocated.
  std::map<std::uint32_t, const soundkit::Track*> byNumber;
  for (const auto& [track, number] : numberOf) byNumber[number] = track;
  for (const auto& [number, track] : byNumber) {
    const std::uint16_t count = soundkit::trackEventCount(track);
    std::string events;
    for (std::uint16_t e = 0; e < count; ++e) {
      const soundkit::TrackEvent& event = soundkit::trackEvent(track, e);
      char text[16];
      std::snprintf(text, sizeof(text), " %u:%02X:%02X", event.row, event.code, event.argument);
      events += text;
    }
    // The hash covers all `count` events as laid out in memory, kEventBytes each, starting from
    // the first.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&soundkit::trackEvent(track, 0));
    line(out, "track %u events %u hash %08x", number, count, fnv1a(bytes, std::size_t{count} * soundkit::kEventBytes));
    // The event list goes on its own line after the track line, one row:code:argument entry per
    // event with code and argument in hex, e.g. " 4:0C:40".
    if (detail == EventDetail::events) out += " " + events + "\n";
  }
  return out;
}

}  // namespace sorvante
