// Plays a ModuleRecord's events: positions, rows and ticks, the note and command codes, and
// for every channel the voice (sample, position, pitch, level, panning) the mixer renders.
// Pure logic: it knows nothing of the card or of time other than its ticks.
#pragma once

#include <array>
#include <cstdint>

#include "soundkit/module_record.h"
#include "soundkit/pitch.h"

namespace soundkit {

// What the mixer plays on one channel.
struct Voice {
  const std::uint8_t* data = nullptr;  // unsigned 8-bit
  std::uint32_t length = 0;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;     // 0: no loop
  std::uint64_t position = 0;    // 32.16 fixed point, in sample bytes
  std::uint16_t rateHz = 0;      // of note 60
  bool active = false;
};

struct ChannelState {
  // Track reading.
  const Track* track = nullptr;
  std::uint16_t nextEvent = 0;
  // Instrument and note.
  const InstrumentRecord* instrument = nullptr;
  std::int32_t period = kMiddlePeriod;
  std::int32_t playPeriod = kMiddlePeriod;  // with vibrato and arpeggio
  int volume = 0;       // 0..64
  int playVolume = 0;   // with tremolo
  int panning = 0;      // -63..63
  Voice voice;
  // Memory of commands.
  std::int32_t toneTarget = 0;  // 0: none yet
  int toneSpeed = 0;            // Amiga period units per tick
  int vibratoSpeed = 0, vibratoDepth = 0, vibratoStep = 0;
  int tremoloSpeed = 0, tremoloDepth = 0, tremoloStep = 0;
  std::uint32_t lastOffset = 0;
  // Effects of the current row (per tick: on every tick but the first).
  int volumeSlide = 0;
  int portamento = 0;          // Amiga units, positive lowers
  int extraFinePortamento = 0; // sixteenths of an Amiga unit
  bool tonePortamento = false;
  bool vibrato = false;
  bool tremolo = false;
  int arpeggio = -1;           // argument, or -1
  int retrigger = 0;
  int cutTick = -1;
  int delayTick = -1;
  TrackEvent delayedNote{};
  bool offsetThisRow = false;
  bool struckThisRow = false;
  std::uint32_t rowOffset = 0;
};

class Sequencer {
 public:
  void start(const ModuleRecord* module, bool loop);
  void stop();
  bool playing() const { return module_ != nullptr && !ended_; }
  bool ended() const { return ended_; }

  // One tick: the row's events on its first tick, the per-tick commands on the others, then
  // the step to the next row or position after the row's last tick.
  void tick();

  int channelCount() const { return channelCount_; }
  const ChannelState& channel(int i) const { return channels_[static_cast<std::size_t>(i)]; }
  ChannelState& channel(int i) { return channels_[static_cast<std::size_t>(i)]; }
  int tempo() const { return tempo_; }
  int speed() const { return speed_; }
  int position() const { return position_; }
  int row() const { return row_; }
  int tickInRow() const { return tick_; }
  int globalVolume() const { return globalVolume_; }
  std::uint8_t syncMark() const { return syncMark_; }

 private:
  void enterPosition(int position);
  void readRow();
  void readChannelRow(ChannelState& c);
  void handleEvent(ChannelState& c, const TrackEvent& e, const TrackEvent* next, bool& consumedNext);
  void strike(ChannelState& c, const TrackEvent& note);
  void restartVoice(ChannelState& c, std::uint32_t offset);
  void setInstrument(ChannelState& c, std::uint8_t number);
  void perTick(ChannelState& c);
  void advanceRow();

  const ModuleRecord* module_ = nullptr;
  bool loop_ = false;
  bool ended_ = false;
  int channelCount_ = 0;
  std::array<ChannelState, kMaxChannels> channels_{};
  int tempo_ = 125;
  int speed_ = 6;
  int position_ = 0;
  int row_ = 0;
  int tick_ = 0;
  int globalVolume_ = 64;
  std::uint8_t syncMark_ = 0;
  bool breakPending_ = false;
  int jumpTarget_ = -1;
};

}  // namespace soundkit
