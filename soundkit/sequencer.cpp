// Row, tick and position flow, and what each event code does to its channel.
#include "soundkit/sequencer.h"

#include <algorithm>

namespace soundkit {

namespace {

constexpr int clampVolume(int v) { return v < 0 ? 0 : v > kMaxVolume ? kMaxVolume : v; }
// Takes 64 bits so that callers can add a slide to a period before clamping without overflow.
constexpr std::int32_t clampPeriod(std::int64_t p) {
  return static_cast<std::int32_t>(p < kLowestPeriod ? kLowestPeriod : p > kHighestPeriod ? kHighestPeriod : p);
}
// Codes up to kKeepNote are notes, and periodOfNote takes the code as the note number. Every
// higher code is a command.
constexpr bool isNoteEvent(const TrackEvent& e) { return e.code <= code::kKeepNote; }
// Reinterprets the byte as signed: 0xFF gives -1 and 0x80 gives -128.
constexpr int signedArgument(std::uint8_t argument) { return static_cast<std::int8_t>(argument); }

}  // namespace

// State is reset before the checks, so a rejected module (null, formatCode 0 or no positions)
// leaves ended_ true and playing() false.
void Sequencer::start(const ModuleRecord* module, bool loop) {
  module_ = nullptr;
  ended_ = false;
  channels_ = {};
  if (!module || module->formatCode == 0 || module->positionCount == 0 || !module->positions) {
    ended_ = true;
    return;
  }
  module_ = module;
  loop_ = loop;
  // A module channelCount of 0 still plays one channel.
  channelCount_ = std::clamp<int>(module->channelCount, 1, kMaxChannels);
  // A tempo or speed of 0 in the module means the default, 125 or 6.
  tempo_ = module->tempo ? module->tempo : 125;
  speed_ = module->speed ? module->speed : 6;
  globalVolume_ = kMaxVolume;
  syncMark_ = 0;
  for (int i = 0; i < channelCount_; ++i) channels_[static_cast<std::size_t>(i)].panning = std::clamp<int>(module->panning[i], kPanLeft, kPanRight);
  // With tick_ 0, the first tick() reads row 0 of position 0.
  tick_ = 0;
  enterPosition(0);
}

void Sequencer::stop() {
  module_ = nullptr;
  ended_ = true;
  for (auto& c : channels_) c.voice.active = false;
}

// Callers keep position below positionCount. The break and jump are cleared so that each one acts
// once.
void Sequencer::enterPosition(int position) {
  position_ = position;
  row_ = 0;
  breakPending_ = false;
  jumpTarget_ = -1;
  const PositionRecord& record = module_->positions[position];
  for (int i = 0; i < channelCount_; ++i) {
    ChannelState& c = channels_[static_cast<std::size_t>(i)];
    // Each channel reads its new track from event 0. A null track makes readChannelRow return
    // after its reset.
    c.track = record.tracks[i].track;
    c.nextEvent = 0;
  }
}

// With speed 6, tick 0 reads the row, ticks 1 to 5 run perTick, and after tick 5 the row advances.
// The >= comparison also covers a speed lowered by kSetSpeed during the row.
void Sequencer::tick() {
  if (!playing()) return;
  if (tick_ == 0) {
    readRow();
  } else {
    for (int i = 0; i < channelCount_; ++i) perTick(channels_[static_cast<std::size_t>(i)]);
  }
  if (++tick_ >= speed_) {
    tick_ = 0;
    advanceRow();
  }
}

// --- Rows

void Sequencer::readRow() {
  for (int i = 0; i < channelCount_; ++i) readChannelRow(channels_[static_cast<std::size_t>(i)]);
}

// Events persist in nextEvent across rows. Every event with a row up to row_ is handled, and the
// one after it in the same row is offered as lookahead so that tone portamento and note delay can
// take it over.
void Sequencer::readChannelRow(ChannelState& c) {
  // What a row's commands set lasts for this row only; remembered speeds and depths stay.
  c.volumeSlide = 0;
  c.portamento = 0;
  c.extraFinePortamento = 0;
  c.tonePortamento = false;
  c.vibrato = false;
  c.tremolo = false;
  c.arpeggio = -1;
  c.retrigger = 0;
  c.cutTick = -1;
  c.delayTick = -1;
  c.offsetThisRow = false;
  c.struckThisRow = false;
  // Drops vibrato, tremolo and arpeggio offsets left by the previous row's ticks, even for a
  // channel with no track.
  c.playPeriod = c.period;
  c.playVolume = c.volume;
  if (!c.track) return;
  const std::uint16_t count = trackEventCount(c.track);
  while (c.nextEvent < count) {
    const TrackEvent& e = trackEvent(c.track, c.nextEvent);
    if (isEndMarker(e) || e.row > row_) break;
    ++c.nextEvent;
    const TrackEvent* next = nullptr;
    if (c.nextEvent < count) {
      const TrackEvent& candidate = trackEvent(c.track, c.nextEvent);
      if (!isEndMarker(candidate) && candidate.row == e.row) next = &candidate;
    }
    bool consumedNext = false;
    handleEvent(c, e, next, consumedNext);
    if (consumedNext) ++c.nextEvent;
  }
  // The row's final base values are what tick 0 plays.
  c.playPeriod = c.period;
  c.playVolume = c.volume;
}

void Sequencer::handleEvent(ChannelState& c, const TrackEvent& e, const TrackEvent* next, bool& consumedNext) {
  const std::uint8_t arg = e.argument;
  if (isNoteEvent(e)) {
    strike(c, e);
    return;
  }
  switch (e.code) {
    case code::kSetInstrument:
      setInstrument(c, arg);
      break;
    case code::kSetSpeed:
      // Speed 0 is ignored.
      if (arg) speed_ = arg;
      break;
    case code::kVolumeSlide:
      c.volumeSlide = signedArgument(arg);
      break;
    case code::kSetVolume:
      c.volume = clampVolume(arg);
      break;
    case code::kPortamento:
      c.portamento = signedArgument(arg);
      break;
    case code::kTonePortamento:
      // Argument 0 reuses the remembered speed.
      if (arg) c.toneSpeed = arg;
      c.tonePortamento = true;
      // The target is the next event's note, which then only sets the goal (and its volume).
      if (next && isNoteEvent(*next)) {
        // Only the goal is set. perTick moves the period towards it, and kKeepNote aims at the
        // current period.
        c.toneTarget = next->code == code::kKeepNote ? c.period : periodOfNote(next->code);
        if (next->argument != kKeepVolume) c.volume = clampVolume(next->argument);
        consumedNext = true;
      }
      break;
    case code::kTremolo:
      // High nibble is speed and low nibble is depth, and a zero nibble keeps the remembered
      // value: 0x4A gives speed 4 and depth 10.
      if (arg >> 4) c.tremoloSpeed = arg >> 4;
      if (arg & 0x0F) c.tremoloDepth = arg & 0x0F;
      c.tremolo = true;
      break;
    case code::kArpeggio:
      // Argument 0 still counts as an arpeggio, but both raises are then 0 semitones.
      c.arpeggio = arg;
      break;
    case code::kVibrato:
      if (arg >> 4) c.vibratoSpeed = arg >> 4;
      if (arg & 0x0F) c.vibratoDepth = arg & 0x0F;
      c.vibrato = true;
      break;
    case code::kTonePortamentoSlide:
      // Reuses the remembered tone target and speed, and adds a volume slide.
      c.tonePortamento = true;
      c.volumeSlide = signedArgument(arg);
      break;
    case code::kVibratoSlide:
      c.vibrato = true;
      c.volumeSlide = signedArgument(arg);
      break;
    case code::kPatternBreak:
      // The argument is ignored. advanceRow moves to the next position, unless a jump is also
      // pending, which wins.
      breakPending_ = true;
      break;
    case code::kPositionJump:
      // Backwards (or to itself) only in loop mode: otherwise the song would never end.
      if (loop_ || arg > position_) jumpTarget_ = arg;
      break;
    case code::kSyncMark:
      syncMark_ = arg;
      break;
    case code::kRetrigger:
      if (arg) c.retrigger = arg;
      break;
    case code::kSampleOffset: {
      // Argument 0 reuses the last offset. Otherwise the offset is the argument times 256 bytes:
      // 0x10 gives 4096.
      const std::uint32_t offset = arg ? std::uint32_t{arg} << 8 : c.lastOffset;
      c.lastOffset = offset;
      c.rowOffset = offset;
      c.offsetThisRow = true;
      // A note struck earlier in this row starts there too.
      if (c.struckThisRow && c.voice.active) restartVoice(c, offset);
      break;
    }
    case code::kFineVolumeSlide:
      // Unlike kVolumeSlide, this applies once, on tick 0.
      c.volume = clampVolume(c.volume + signedArgument(arg));
      break;
    case code::kFinePortamento:
      // Once, in whole kAmigaUnit steps. A positive argument raises the period, which lowers the
      // pitch.
      c.period = clampPeriod(std::int64_t{c.period} + signedArgument(arg) * kAmigaUnit);
      break;
    case code::kNoteDelay:
      if (next && isNoteEvent(*next)) {
        // Delay 0 counts as 1. perTick strikes the note when tick_ reaches delayTick.
        c.delayTick = arg ? arg : 1;
        c.delayedNote = *next;
        consumedNext = true;
      }
      break;
    case code::kNoteCut:
      // Cut 0 counts as 1.
      c.cutTick = arg ? arg : 1;
      break;
    case code::kSetTempo:
      if (arg) tempo_ = arg;
      break;
    case code::kExtraFinePortamento:
      c.extraFinePortamento = signedArgument(arg);
      break;
    default:
      break;  // 0x85 and codes that may not appear
  }
}

void Sequencer::setInstrument(ChannelState& c, std::uint8_t number) {
  // A missing or out-of-range instrument leaves the channel with none, so later strikes silence
  // its voice.
  if (!module_->instruments || number >= module_->instrumentCount) {
    c.instrument = nullptr;
    return;
  }
  c.instrument = &module_->instruments[number];
  // Choosing an instrument resets the volume to its default.
  c.volume = clampVolume(c.instrument->volume);
}

// kKeepNote keeps the period and kKeepVolume keeps the volume. Struck notes restart the vibrato
// and tremolo phases, and are marked so that a later sample offset in the same row can move them.
void Sequencer::strike(ChannelState& c, const TrackEvent& note) {
  if (note.code != code::kKeepNote) c.period = periodOfNote(note.code);
  if (note.argument != kKeepVolume) c.volume = clampVolume(note.argument);
  c.playPeriod = c.period;
  c.playVolume = c.volume;
  c.vibratoStep = 0;
  c.tremoloStep = 0;
  c.struckThisRow = true;
  const InstrumentRecord* in = c.instrument;
  if (!in || !in->sample || in->length == 0) {
    c.voice.active = false;
    return;
  }
  Voice& v = c.voice;
  v.data = in->sample;
  v.length = std::min(in->length, kMaxSampleBytes);
  // A loop is accepted only when start < end <= the capped length. For example, start 100 and end
  // 50 plays the sample once.
  const bool loops = in->loopEnd != 0 && in->loopStart < in->loopEnd && in->loopEnd <= v.length;
  v.loopStart = loops ? in->loopStart : 0;
  v.loopEnd = loops ? in->loopEnd : 0;
  v.rateHz = in->rateHz;
  restartVoice(c, c.offsetThisRow ? c.rowOffset : 0);
}

void Sequencer::restartVoice(ChannelState& c, std::uint32_t offset) {
  Voice& v = c.voice;
  if (!v.data) return;
  // An offset past the sample falls back to loopStart, which is 0 without a loop. The position is
  // 16.16 fixed point, so offset 4096 becomes 4096 << 16.
  if (offset >= v.length) offset = v.loopStart;
  v.position = std::uint64_t{offset} << 16;
  v.active = true;
}

// --- Ticks

void Sequencer::perTick(ChannelState& c) {
  // Slides change the base values first. The play values are then taken from the base, and
  // vibrato, tremolo and arpeggio touch only those play values, so they never accumulate.
  if (c.volumeSlide) c.volume = clampVolume(c.volume + c.volumeSlide);
  if (c.portamento) c.period = clampPeriod(std::int64_t{c.period} + c.portamento * kAmigaUnit);
  if (c.extraFinePortamento) c.period = clampPeriod(std::int64_t{c.period} + c.extraFinePortamento);
  // A toneTarget of 0 means no target yet. From 6848 towards 6400 at speed 8, the step is 128:
  // 6720, 6592, 6464, then the min/max stops exactly at 6400.
  if (c.tonePortamento && c.toneTarget) {
    const std::int32_t step = c.toneSpeed * kAmigaUnit;
    if (c.period < c.toneTarget) c.period = std::min(c.period + step, c.toneTarget);
    else if (c.period > c.toneTarget) c.period = std::max(c.period - step, c.toneTarget);
  }
  c.playPeriod = c.period;
  c.playVolume = c.volume;
  if (c.vibrato) {
    // Depth 1 swings the pitch by up to 2 Amiga units each way.
    const std::int32_t delta = waveAt(c.vibratoStep) * c.vibratoDepth * kAmigaUnit / 128;
    // Wave 255 at depth 4 gives 255*4*16/128 = 127.
    c.playPeriod = clampPeriod(std::int64_t{c.period} + delta);
    c.vibratoStep = (c.vibratoStep + c.vibratoSpeed) & (kWaveSteps - 1);
  }
  if (c.tremolo) {
    // Wave 255 at depth 15 adds 255*15/64 = 59 before the clamp to 0..64.
    c.playVolume = clampVolume(c.volume + waveAt(c.tremoloStep) * c.tremoloDepth / 64);
    c.tremoloStep = (c.tremoloStep + c.tremoloSpeed) & (kWaveSteps - 1);
  }
  if (c.arpeggio >= 0) {
    // perTick starts at tick 1, so argument 0x37 plays +3 semitones on tick 1, +7 on tick 2 and
    // the base note on tick 3. The raise applies on top of vibrato.
    const int phase = tick_ % 3;
    const int semitones = phase == 0 ? 0 : phase == 1 ? (c.arpeggio >> 4) : (c.arpeggio & 0x0F);
    if (semitones) c.playPeriod = raiseBySemitones(c.playPeriod, semitones);
  }
  // With retrigger 3 at speed 6, the sample restarts on tick 3 only.
  if (c.retrigger && tick_ % c.retrigger == 0) restartVoice(c, 0);
  if (c.cutTick == tick_) {
    // The base volume is zeroed too, so the channel stays silent in later rows until a volume is
    // set.
    c.volume = 0;
    c.playVolume = 0;
  }
  // The delayed note is struck last, so its period and volume replace this tick's play values.
  if (c.delayTick == tick_) strike(c, c.delayedNote);
}

// --- Flow

void Sequencer::advanceRow() {
  int next = -1;
  if (jumpTarget_ >= 0) {
    next = jumpTarget_;
  } else if (breakPending_ || row_ >= kRowsPerPosition - 1) {
    next = position_ + 1;
  } else {
    ++row_;
    return;
  }
  // Applies to jumps and to the normal step alike. Without loop the song ends with every voice
  // silenced; with loop it restarts at position 0.
  if (next >= module_->positionCount) {
    if (!loop_) {
      ended_ = true;
      for (auto& c : channels_) c.voice.active = false;
      return;
    }
    next = 0;
  }
  enterPosition(next);
}

}  // namespace soundkit
