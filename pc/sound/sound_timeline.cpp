// Sources, producers and activity reporting of the sound timeline.
#include "pc/sound/sound_timeline.h"

#include <algorithm>

namespace pc {

SoundSourceId SoundTimeline::addSource(SoundSourceOptions options) {
  // The new source's id is its index in sources_, and both gains start at unity.
  sources_.push_back(Source{std::move(options), LevelTrack{}, LevelTrack{kUnityGain}, LevelTrack{kUnityGain}});
  return sources_.size() - 1;
}

void SoundTimeline::addProducer(SoundProducer& producer) { producers_.push_back(&producer); }

void SoundTimeline::removeProducer(SoundProducer& producer) { std::erase(producers_, &producer); }

Ticks SoundTimeline::soundEnd() const {
  // With sound up to 5 s, silence, and then a burst from 10.00 s to 10.03 s, the burst lasts 30
  // ms, which is under kSwitchOffBurst, so the end is 5 s; when no sound came before the burst,
  // endBeforeBurst_ is 0 and the burst counts.
  const bool switchOffBurst = lastSound_ - burstStart_ < kSwitchOffBurst && endBeforeBurst_ > 0;
  return switchOffBurst ? endBeforeBurst_ : lastSound_;
}

void SoundTimeline::setGain(SoundSourceId source, Ticks when, std::int32_t left, std::int32_t right) {
  sources_[source].gainLeft.set(when, left);
  sources_[source].gainRight.set(when, right);
}

void SoundTimeline::sync(Ticks when) {
  if (syncing_) return;  // a producer that syncs while producing sees itself already running
  syncing_ = true;
  // The loop uses an index, so the size is read again on each pass and a producer added during the
  // loop is still reached.
  for (std::size_t i = 0; i < producers_.size(); ++i) producers_[i]->produceUntil(when);
  syncing_ = false;
}

void SoundTimeline::discardUntil(Ticks when) {
  // All three tracks are emptied, so the levels and gains in force stay aligned in time.
  for (Source& s : sources_) {
    s.level.consumeUntil(when);
    s.gainLeft.consumeUntil(when);
    s.gainRight.consumeUntil(when);
  }
}

}  // namespace pc
