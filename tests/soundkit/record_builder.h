// Builds ModuleRecords for tests: instruments with made-up samples, positions of tracks given
// as event lists. The builder owns every block; the record points into it.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "soundkit/module_record.h"

namespace soundkit::testing {

class RecordBuilder {
 public:
  explicit RecordBuilder(int channels = 4, std::uint8_t speed = 6, std::uint8_t tempo = 125) {
    std::memset(&record_, 0, sizeof record_);
    record_.formatCode = 1;
    record_.channelCount = static_cast<std::uint8_t>(channels);
    record_.speed = speed;
    record_.tempo = tempo;
    static constexpr std::int8_t kPan4[] = {-63, 63, 63, -63};
    for (int i = 0; i < kMaxChannels; ++i) record_.panning[i] = kPan4[i % 4];
    std::strcpy(record_.name, "built");
  }

  // An instrument whose sample is `data` (unsigned 8-bit); returns its number.
  int instrument(std::vector<std::uint8_t> data, std::uint16_t rateHz = 8363, std::uint8_t volume = 64,
                 std::uint32_t loopStart = 0, std::uint32_t loopEnd = 0) {
    samples_.push_back(std::move(data));
    InstrumentRecord in;
    std::memset(&in, 0, sizeof in);
    in.type = 1;
    in.sample = samples_.back().empty() ? nullptr : samples_.back().data();
    in.length = static_cast<std::uint32_t>(samples_.back().size());
    in.rateHz = rateHz;
    in.volume = volume;
    in.loopStart = loopStart;
    in.loopEnd = loopEnd;
    instruments_.push_back(in);
    return static_cast<int>(instruments_.size()) - 1;
  }
  // A constant-level sample (a DC level makes levels easy to read in the mix).
  int levelInstrument(std::uint8_t level, std::uint32_t length = 4000, bool loop = true, std::uint16_t rateHz = 8363) {
    return instrument(std::vector<std::uint8_t>(length, level), rateHz, 64, 0, loop ? length : 0);
  }

  // A track from events (the end marker is added); returns a pointer usable in a position.
  const Track* track(const std::vector<TrackEvent>& events) {
    auto& block = tracks_.emplace_back(events.size() + 2);
    setTrackEventCount(block.data(), static_cast<std::uint16_t>(events.size() + 1));
    for (std::size_t i = 0; i < events.size(); ++i) block[1 + i] = events[i];
    block[1 + events.size()] = kEndEvent;
    return block.data();
  }
  // A position with one track per channel (null for none).
  void position(const std::vector<const Track*>& tracks) {
    PositionRecord p;
    std::memset(&p, 0, sizeof p);
    p.rowCount = 64;
    for (std::size_t i = 0; i < tracks.size() && i < kMaxChannels; ++i) p.tracks[i].track = tracks[i];
    positions_.push_back(p);
  }

  ModuleRecord* build() {
    record_.instrumentCount = static_cast<std::uint8_t>(instruments_.size());
    record_.instruments = instruments_.empty() ? nullptr : instruments_.data();
    record_.positionCount = static_cast<std::uint8_t>(positions_.size());
    record_.positions = positions_.empty() ? nullptr : positions_.data();
    return &record_;
  }
  ModuleRecord& record() { return record_; }

 private:
  ModuleRecord record_;
  std::deque<std::vector<std::uint8_t>> samples_;
  std::vector<InstrumentRecord> instruments_;
  std::vector<PositionRecord> positions_;
  std::deque<std::vector<TrackEvent>> tracks_;
};

inline TrackEvent ev(std::uint8_t row, std::uint8_t code, std::uint8_t argument) { return TrackEvent{row, code, argument}; }

}  // namespace soundkit::testing
