// Orders, rows and ticks.
#include "brellix/engine/sequencer.h"

#include "brellix/engine/effect_numbers.h"
#include "brellix/engine/effects.h"
#include "brellix/mixer/mixer.h"
#include "brellix/model/module.h"

namespace brellix {

namespace {

// Copies the header's length, loop start, loop length and data pointer into the form that
// Mixer::startVoice takes.
VoiceSource voiceSourceOf(const SampleHeader& header) {
  return VoiceSource{header.length, header.loopStart, header.loopLength, header.data};
}

// The tick count after a row fetch: ticks that the frame brought past the old row's last one
// count toward the new row, so tempos above 125 keep their speed; a row is still fetched at
// most once a frame.
std::uint8_t carriedTicks(std::uint8_t tick, std::uint8_t speedBefore, std::uint8_t speedAfter) {
  // Example: tick 9 after a frame at speed 6 leaves 3 ticks to carry. With a new speed of 6 the
  // new row starts at tick 3. With a new speed of 2 the carry is capped at 1. With speed 0 it is
  // capped at 0.
  const int carried = tick - speedBefore;
  const int most = speedAfter > 0 ? speedAfter - 1 : 0;
  return static_cast<std::uint8_t>(carried < most ? carried : most);
}

}  // namespace

int Sequencer::channelCount() const {
  if (!module_) return 0;
  // The per-channel arrays hold kMixChannels entries, so extra song channels are not played.
  return module_->channelCount > kMixChannels ? kMixChannels : module_->channelCount;
}

void Sequencer::resetChannels() { channels_.fill(ChannelState::atStart()); }

bool Sequencer::beginSong(const Module& module, bool repeatSong) {
  module_ = &module;
  // Module volumes are stored 0-based, while mixer channels are numbered from 1.
  if (module.hasChannelMasterVolumes)
    for (int c = 1; c <= kMixChannels; ++c) mixer_.setMasterVolume(c, module.channelMasterVolumes[static_cast<std::size_t>(c - 1)]);
  SongPosition& pos = position_;
  pos = SongPosition{};
  // The play range is the whole song.
  pos.lastPlayOrder = module.songLength;
  // Orders count from 1, so an unset first order means order 1.
  pos.nextOrder = pos.firstPlayOrder == 0 ? 1 : pos.firstPlayOrder;
  // With a songLength of 0 the first order (1) is already past the last, so there is nothing to
  // play.
  if (pos.nextOrder > pos.lastPlayOrder) return false;
  // The module's restart order is adopted only when it lies inside the play range.
  if (pos.restartPlayOrder == 0 && module.restartOrder != 0 && module.restartOrder <= pos.lastPlayOrder)
    pos.restartPlayOrder = module.restartOrder;
  loopSong_ = pos.restartPlayOrder != 0 || repeatSong;
  // A tick this high reaches any speed, so the first frame fetches row 1. Because rowsFetched_ is
  // 0, frameStep then restarts the count at 0 instead of carrying.
  pos.tick = kStartTick;
  pos.speed = module.initialSpeed;
  pos.tempo = module.initialTempo;
  pos.tempoAccumulator = 0;
  pos.frameCount = 0;
  pos.nextRow = 1;
  // The restart point never lies before the start point.
  if (pos.restartPlayOrder < pos.nextOrder) pos.restartPlayOrder = pos.nextOrder;
  resetChannels();
  playedOrder_ = 0;
  playedRow_ = 0;
  rowsFetched_ = 0;
  return true;
}

void Sequencer::frameStep() {
  if (!module_) return;
  const std::uint8_t count = static_cast<std::uint8_t>(channelCount());
  // A block still in use last time: mix it now, or wait without advancing.
  if (mixer_.ringFull() && !mixer_.produceBlock(count)) return;

  SongPosition& pos = position_;
  ++pos.frameCount;
  // Example at tempo 150: the accumulator runs 150, 175, 200, 225 (one tick each, keeping 25, 50,
  // 75, 100) and then 250 (two ticks, keeping 0). That gives 6 ticks in 5 frames. Below 125 the
  // remainder builds up over several frames.
  pos.tempoAccumulator = static_cast<std::uint16_t>(pos.tempoAccumulator + pos.tempo);
  const std::uint8_t before = pos.tick;
  pos.tick = static_cast<std::uint8_t>(pos.tick + pos.tempoAccumulator / kTempoDivisor);
  if (pos.tick != before) pos.tempoAccumulator %= kTempoDivisor;

  if (pos.tick >= pos.speed) {
    const std::uint8_t speedBefore = pos.speed;
    const bool firstRow = rowsFetched_ == 0;  // the start tick is no count to carry
    fetchRow();
    // At song end fetchRow clears playing_. The frame then does no effects and mixes no block.
    if (!playing_) return;
    pos.tick = firstRow ? 0 : carriedTicks(pos.tick, speedBefore, pos.speed);
  }

  mixer_.adaptRate();

  // Tick 0 is the row's own tick, and effects run on it only when the module asks for that.
  if (pos.tick > 0 || module_->effectsOnRowTick) {
    for (int c = count; c >= 1; --c) {
      ChannelState& ch = channel(c);
      if (ch.effect <= effect::kLastHandled) tickEffect(ch);
    }
  }

  for (int c = 1; c <= count; ++c) {
    ChannelState& ch = channel(c);
    const SampleHeader* header = ch.sample;
    // Without a sample the rate is passed as 0/0 and hasSample is false, so the period is used
    // unscaled.
    ch.scaledPeriod = mixer_.updateVoice(c, ch.volume, ch.outPeriod, header ? header->rateNumerator : 0,
                                         header ? header->rateDenominator : 0, header != nullptr, count);
  }

  // If the ring is full this only sets ringFull_, and the next frame retries before advancing.
  mixer_.produceBlock(count);
}

void Sequencer::fetchRow() {
  const Module& module = *module_;
  SongPosition& pos = position_;
  // kPastEnd means the previous fetch ran past the last order.
  if (pos.nextRow == SongPosition::kPastEnd) {
    if (!loopSong_) {
      playing_ = false;
      return;
    }
    pos.nextOrder = pos.restartPlayOrder < pos.firstPlayOrder ? pos.firstPlayOrder : pos.restartPlayOrder;
    pos.nextRow = 1;
  }

  std::uint16_t order = pos.nextOrder;
  const std::uint16_t row = pos.nextRow;

  // The next position is set before this row is read. A missing pattern counts as 0 rows, which
  // moves on to the next order. Row numbers start at 1, so the row equal to rowCount is the last.
  const Pattern* pattern = module.patternForOrder(order);
  const std::uint16_t rows = pattern ? pattern->rowCount() : 0;
  if (rows > row) {
    pos.nextRow = static_cast<std::uint16_t>(row + 1);
  } else {
    pos.nextOrder = static_cast<std::uint16_t>(pos.nextOrder + 1);
    pos.nextRow = pos.nextOrder > pos.lastPlayOrder ? SongPosition::kPastEnd : 1;
  }

  // A separator order resets the song state and is skipped.
  if (module.patternNumberAt(order) == 0) {
    pos.speed = module.initialSpeed;
    pos.tempo = module.initialTempo;
    resetChannels();
    // Consecutive separators are all skipped. nextRow 2 means the next fetch continues after the
    // row read now from the order that was found.
    while (module.patternNumberAt(order) == 0) {
      order = static_cast<std::uint16_t>(order + 1);
      pos.nextRow = 2;
      if (order > pos.lastPlayOrder) {
        pos.nextRow = SongPosition::kPastEnd;
        break;
      }
    }
    pos.nextOrder = order;
  }

  // A per-order speed takes effect only on that order's first row.
  if (row == 1 && module.orderSpeedAt(order) != 0) pos.speed = module.orderSpeedAt(order);
  playedOrder_ = order;
  playedRow_ = row;
  ++rowsFetched_;

  const int count = channelCount();
  for (int c = 1; c <= count; ++c) {
    const Cell cell = module.cellAt(order, row, c);
    ChannelState& ch = channel(c);
    const bool newInstrument = cell.instrument != 0 && cell.instrument != ch.instrument;
    // A period that comes with either tone-portamento effect does not restart the voice.
    const bool newNote = cell.period != 0 && cell.effect != effect::kTonePorta && cell.effect != effect::kTonePortaVolSlide;
    if (newInstrument || newNote) {
      // Instrument 0 keeps the previous sample. An unknown instrument leaves no sample, and the
      // voice is then started silent.
      if (cell.instrument != 0) {
        ch.instrument = cell.instrument;
        const Sample* sample = module.findSample(cell.instrument);
        ch.sample = sample ? sample->header() : nullptr;
      }
      if (ch.sample) {
        VoiceSource source = voiceSourceOf(*ch.sample);
        mixer_.startVoice(c, &source);
      } else {
        mixer_.startVoice(c, nullptr);
      }
    }
    if (cell.instrument != 0 && ch.sample) ch.volume = ch.sample->volume;
    // Cell volumes are stored plus one, so 0 means none. A stored 1 gives volume 0 and a stored 65
    // gives 64.
    if (cell.volume != 0) ch.volume = static_cast<std::uint8_t>(cell.volume - 1);
    if (ch.volume > 64) ch.volume = 64;
    rowEffect(ch, pos, RowCommand{cell.period, cell.effect, cell.parameter});
  }

  // Frames per block follow a rate changed by adaptRate, but only once per row.
  mixer_.refreshBlockGeometry();
}

}  // namespace brellix
