// The resident mixer's own level layer: a channel is named by its row in the pop-up panel and a
// level is an 8-bit number of which the chip keeps the top bits. One register read per get, one
// register write per set; nothing is cached.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pellorin {

// The two mixer-chip primitives the level layer needs (index to base + 4, data at base + 5).
class MixerRegisters {
 public:
  virtual ~MixerRegisters() = default;
  virtual std::uint8_t mixerRead(std::uint8_t reg) = 0;
  virtual void mixerWrite(std::uint8_t reg, std::uint8_t value) = 0;
};

class MixerLevels {
 public:
  static constexpr int kChannelCount = 7;
  static constexpr int kMicrophone = 4;
  static constexpr int kSpeaker = 5;
  // Panel labels, 7 characters each, in row order.
  static constexpr std::array<std::string_view, kChannelCount> kLabels{"Master ", "Voice  ", "MIDI   ", "LineIn ",
                                                                      "Micr.  ", "Speaker", "CD     "};

  // `registers` is null when no mixer was found: then nothing is read or written.
  explicit MixerLevels(MixerRegisters* registers) : registers_(registers) {}

  // False (outputs untouched) without a mixer; false with both outputs 0 for the speaker row,
  // which this card has no register for.
  bool getLevels(std::uint8_t channel, std::uint8_t& left, std::uint8_t& right);
  void setLevels(std::uint8_t channel, std::uint8_t left, std::uint8_t right);

 private:
  MixerRegisters* registers_;
};

}  // namespace pellorin
