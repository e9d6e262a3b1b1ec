// Text dump of a Module.
#include "brellix/model/module_dump.h"

#include <cstdio>
#include <string_view>

#include "brellix/model/module.h"

namespace brellix {

namespace {

// Each call formats into a 160-byte buffer, so snprintf cuts off longer output, and then a newline
// is added.
void line(std::string& out, const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  out += buffer;
  out += '\n';
}

// Printable form of a stored text: characters outside ASCII and quotes become \xNN.
std::string quoted(std::string_view text) {
  // Quotes and backslashes are escaped as well as non-printable bytes, so a"b is written as
  // "a\x22b".
  std::string result = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      result += static_cast<char>(c);
    } else {
      // "\xNN" is 4 characters plus the terminator, which fits in 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      result += escape;
    }
  }
  return result + "\"";
}

std::uint32_t hashCell(const Cell& c, std::uint32_t hash) {
  // The cell is hashed as 6 explicit bytes, period low byte first, so the hash depends on neither
  // struct padding nor byte order.
  const std::uint8_t bytes[6] = {c.instrument, static_cast<std::uint8_t>(c.period & 0xFF), static_cast<std::uint8_t>(c.period >> 8),
                                 c.volume, c.effect, c.parameter};
  return fnv1a(bytes, hash);
}

void dumpOrders(std::string& out, const Module& m) {
  std::string orders = "orders";
  std::string speeds = "orderSpeeds";
  bool anySpeed = false;
  // Only orders 1..songLength are printed, capped at the 256-entry table.
  for (int k = 1; k <= m.songLength && k <= Module::kOrderTableSize; ++k) {
    orders += ' ' + std::to_string(m.patternNumberAt(k));
    speeds += ' ' + std::to_string(m.orderSpeedAt(k));
    anySpeed = anySpeed || m.orderSpeedAt(k) != 0;
  }
  out += orders + '\n';
  // The speeds line is written only when some listed order has a nonzero speed.
  out += anySpeed ? speeds + '\n' : std::string("orderSpeeds none\n");
}

void dumpPatterns(std::string& out, const Module& m) {
  line(out, "patterns %zu", m.patternCount());
  // Starts at 1 to skip the unused element 0. Every index below the count holds a constructed
  // element, so p is never null here.
  for (std::size_t n = 1; n < m.patternCount(); ++n) {
    const Pattern* p = m.findPattern(static_cast<std::uint16_t>(n));
    std::string text = "pattern " + std::to_string(n) + " rows " + std::to_string(p->rowCount()) + " channels " +
                       std::to_string(p->channelCount()) + " tracks";
    // Prints every slot, which can be more than channelCount in mono or spatial mode.
    for (int c = 1; c <= p->slotCount(); ++c) text += ' ' + std::to_string(p->trackNumber(c));
    out += text + '\n';
  }
}

void dumpSamples(std::string& out, const Module& m) {
  line(out, "samples %zu", m.sampleCount());
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const Sample* s = m.findSample(static_cast<std::uint16_t>(n));
    std::string head = "sample " + std::to_string(n) + ' ' + quoted(s->name());
    const SampleHeader* h = s->header();
    if (!h) {
      out += head + " no data\n";
      continue;
    }
    // FNV offset basis. Bytes are fed one at a time through byteAt, so both blocks are covered and
    // a missing block hashes as zeros.
    std::uint32_t hash = 2166136261u;
    for (std::uint32_t i = 0; i < h->length; ++i) {
      const auto byte = static_cast<std::uint8_t>(h->byteAt(i));
      hash = fnv1a(std::span<const std::uint8_t>(&byte, 1), hash);
    }
    // "missing" means a header with no first block; its hash then equals that of length zero
    // bytes.
    line(out, "%s length %u loopStart %u loopLength %u volume %u rate %u/%u data %s %08x", head.c_str(), h->length, h->loopStart,
         h->loopLength, h->volume, h->rateNumerator, h->rateDenominator, h->data ? "yes" : "missing", hash);
  }
}

void dumpTracks(std::string& out, const Module& m, TrackDetail detail) {
  line(out, "tracks %zu", m.trackCount());
  for (std::size_t n = 1; n < m.trackCount(); ++n) {
    const Track* t = m.findTrack(static_cast<std::uint16_t>(n));
    if (detail == TrackDetail::hash) {
      std::uint32_t hash = 2166136261u;
      // Only rows 1..255 are hashed; row 0 is left out.
      for (int row = 1; row <= 255; ++row) hash = hashCell(t->cellAtRow(row), hash);
      line(out, "track %zu notes %u+%u effects %u+%u cells %08x", n, t->noteFirstRow(), t->noteCount(), t->effectFirstRow(),
           t->effectCount(), hash);
      continue;
    }
    line(out, "track %zu notes %u+%u effects %u+%u", n, t->noteFirstRow(), t->noteCount(), t->effectFirstRow(), t->effectCount());
    for (int row = 1; row <= 255; ++row) {
      const Cell c = t->cellAtRow(row);
      // In cell mode, rows equal to a default Cell are skipped.
      if (c == Cell{}) continue;
      line(out, "  row %3d instrument %2u period %4u volume %2u effect %2u parameter %3u", row, c.instrument, c.period, c.volume,
           c.effect, c.parameter);
    }
  }
}

}  // namespace

// XOR each byte in, then multiply by the FNV prime, wrapping modulo 2^32. An empty span returns
// the hash unchanged.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes, std::uint32_t hash) {
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

std::string dumpModule(const Module& m, TrackDetail detail) {
  std::string out;
  // Enums are printed as their numeric values.
  line(out, "formatId %u", static_cast<unsigned>(m.formatId));
  line(out, "loadState %u", static_cast<unsigned>(m.loadState));
  line(out, "errorInfo %u", m.errorInfo);
  out += "title " + quoted(m.title()) + '\n';
  line(out, "channelCount %u", m.channelCount);
  line(out, "initialSpeed %u", m.initialSpeed);
  line(out, "initialTempo %u", m.initialTempo);
  line(out, "songLength %u", m.songLength);
  line(out, "restartOrder %u", m.restartOrder);
  line(out, "effectsOnRowTick %u", m.effectsOnRowTick ? 1u : 0u);
  line(out, "reserved %u", m.reserved);
  dumpOrders(out, m);
  dumpPatterns(out, m);
  dumpSamples(out, m);
  dumpTracks(out, m, detail);
  return out;
}

}  // namespace brellix
