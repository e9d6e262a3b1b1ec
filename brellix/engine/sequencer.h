// Walks the Module through orders, rows and ticks: one frame step per mix block (1/50 s),
// with the song's tempo turned into ticks per frame by a fractional accumulator.
#pragma once

#include <array>
#include <cstdint>

#include "brellix/engine/channel_state.h"
#include "brellix/mixer/mix_frame.h"

namespace brellix {

class Mixer;
class Module;

class Sequencer {
 public:
  static constexpr std::uint16_t kTempoDivisor = 125;  // tempo 125 = one tick per frame
  static constexpr std::uint8_t kStartTick = 254;      // so that the first frame fetches row 1

  explicit Sequencer(Mixer& mixer) : mixer_(mixer) {}

  // Sets up the song state for `module` (the caller keeps interrupts off meanwhile); false
  // when the module has no playable order.
  bool beginSong(const Module& module, bool repeatSong);
  // One frame: the tempo accumulator, a row when the ticks reach the speed, the tick effects,
  // the voices' parameters and one mixed block.
  void frameStep();

  bool playing() const { return playing_; }
  void setPlaying(bool on) { playing_ = on; }
  bool loopSong() const { return loopSong_; }
  // While nothing plays the periodic entry keeps the tick counter at 1.
  void setTick(std::uint8_t tick) { position_.tick = tick; }

  const SongPosition& position() const { return position_; }
  SongPosition& position() { return position_; }
  const ChannelState& channel(int number) const { return channels_[static_cast<std::size_t>((number - 1) & 15)]; }
  ChannelState& channel(int number) { return channels_[static_cast<std::size_t>((number - 1) & 15)]; }
  int channelCount() const;
  // The order and row fetched last, and how many rows were fetched since the song began.
  std::uint16_t playedOrder() const { return playedOrder_; }
  std::uint16_t playedRow() const { return playedRow_; }
  std::uint32_t rowsFetched() const { return rowsFetched_; }

 private:
  void fetchRow();
  void resetChannels();

  Mixer& mixer_;
  const Module* module_ = nullptr;
  std::array<ChannelState, kMixChannels> channels_{};
  SongPosition position_;
  bool playing_ = false;
  bool loopSong_ = false;
  std::uint16_t playedOrder_ = 0;
  std::uint16_t playedRow_ = 0;
  std::uint32_t rowsFetched_ = 0;
};

}  // namespace brellix
