// Tracks out of pattern columns. A reader collects one channel's events of one pattern in a
// `TrackColumn`; `TrackMaker` turns it into the next numbered track (tracks are numbered from 1
// in the order they are made), shares an identical earlier track under -s, and leaves the entry
// empty for a column without events or a pattern that -s skips.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "sorvante/readers/reader_context.h"
#include "soundkit/module_record.h"

namespace sorvante {

class TrackColumn {
 public:
  void add(std::uint8_t row, std::uint8_t code, std::uint8_t argument) { events_.push_back({row, code, argument}); }
  void add(std::uint8_t row, std::uint8_t code, std::int8_t argument) { add(row, code, static_cast<std::uint8_t>(argument)); }
  // A set-instrument command, which also marks the instrument as played (type 1).
  void addInstrument(ReaderContext& context, std::uint8_t row, std::uint8_t instrument);
  void clear() { events_.clear(); }
  const std::vector<soundkit::TrackEvent>& events() const { return events_; }

 private:
  std::vector<soundkit::TrackEvent> events_;
};

class TrackMaker {
 public:
  explicit TrackMaker(ReaderContext& context) : context_(context) {}

  // Makes the next track from `column`: returns a load code (out of memory, or a track table
  // too small for the reader's numbering).
  std::int16_t make(const TrackColumn& column);
  // The next track number stays empty (a pattern that -s does not convert).
  std::int16_t skip();
  std::uint16_t nextNumber() const { return next_; }

 private:
  std::int16_t store(soundkit::Track* track);
  soundkit::Track* findShared(const std::vector<soundkit::TrackEvent>& events) const;

  ReaderContext& context_;
  std::uint16_t next_ = 1;
  bool madeAny_ = false;
  // Tracks made so far by a hash of their events, for sharing under -s.
  std::unordered_multimap<std::uint64_t, soundkit::Track*> made_;
};

// Replaces the track numbers of every position by entries of the track table (the last step of
// every reader whose result is 0 or 1). Numbers outside the table become none.
void resolveTrackNumbers(ReaderContext& context);

}  // namespace sorvante
