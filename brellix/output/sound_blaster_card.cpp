// The DSP side of the DMA device (rate rounding, time constant, block commands) and the
// direct-output bytes of devices 5 and 7.
#include "brellix/output/sound_blaster_card.h"

#include <algorithm>

namespace brellix {

namespace {

// 16-bit signed difference, as the rate comparisons take it.
int distance16(std::uint16_t a, std::uint16_t b) {
  // Differences beyond ±32767 wrap. For a = 1000 and b = 65000 the result is 1536, not 64000.
  const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
  return d < 0 ? -d : d;
}

// A quotient as a 16-bit rate; the few that would not fit are held at the top.
std::uint16_t rate16(std::uint32_t value) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF)); }

std::uint8_t highByte(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

}  // namespace

void SoundBlasterCard::directCommand() {
  if (found()) waitWritable(kDirectCommandWait);
  machine().out8(ports().write, kDirectOutput);
}

void SoundBlasterCard::directData(std::uint8_t value) {
  if (found()) waitWritable(kDirectDataWait);
  machine().out8(ports().write, value);
}

// --- Rate and blocks

std::uint16_t SoundBlasterCard::timeConstantRounding(std::uint16_t rateHz) const {
  // Rates below 4000 are raised to 4000. The non-16-bit branch computes the constant for twice the
  // rate and halves the resulting rates.
  std::uint32_t rate = std::max<std::uint16_t>(rateHz, 4000);
  std::uint32_t r1 = 0;
  std::uint32_t r2 = 0;
  if (sixteenBitCard()) {
    if (!highSpeedCapable()) rate = std::min<std::uint32_t>(rate, 21800);
    const std::uint8_t tc = highByte(65536 - 256000000u / rate);
    // r1 is the rate of the truncated constant and r2 the rate one constant step higher. For 11025
    // mono on a non-16-bit card, tc = 210, r1 = 10869 and r2 = 11111, so 11111 (86 away) wins over
    // 10869 (156 away). Ties go to r1.
    r1 = 1000000u / (256u - tc);
    r2 = 1000000u / (255u - tc);
  } else {
    if (!highSpeedCapable() || stereo_) rate = std::min<std::uint32_t>(rate, 21800);
    const std::uint8_t tc = highByte(65536 - 128000000u / rate);
    r1 = 500000u / (256u - tc);
    r2 = 500000u / (255u - tc);
  }
  const auto wanted = static_cast<std::uint16_t>(rate);
  return distance16(rate16(r2), wanted) < distance16(rate16(r1), wanted) ? rate16(r2) : rate16(r1);
}

void SoundBlasterCard::setRate(std::uint16_t rateHz) {
  // Clamping to at least 1 keeps the division defined.
  const std::uint32_t rate = std::max<std::uint16_t>(timeConstantRounding(rateHz), 1);
  const std::uint32_t factor = (stereo_ && pro()) ? 1 : 2;
  // With factor 2 this is 256000000 / rate. A stereo Pro uses factor 1, the constant for twice the
  // rate, matching the two bytes per stereo frame.
  pendingTimeConstant_ = highByte(65536 - factor * 128000000u / rate);
}

void SoundBlasterCard::applyPendingTimeConstant() {
  // A value of 0 marks that nothing is pending.
  if (pendingTimeConstant_ == 0) return;
  // On a 16-bit card, the running auto-init transfer is exited before the time constant and
  // continued after it, in the transfer width in use.
  if (sixteenBitCard()) write(sixteenBitTransfer_ ? kExitAutoInit16 : kExitAutoInit8);
  write(kCommandWait, kTimeConstant);
  write(kTimeConstantWait, pendingTimeConstant_);
  pendingTimeConstant_ = 0;
  if (sixteenBitCard()) write(sixteenBitTransfer_ ? kContinueAutoInit16 : kContinueAutoInit8);
}

void SoundBlasterCard::startBlock(std::uint16_t frames, bool same) {
  // Blocks under 10 frames are not started.
  if (frames < 10) return;
  // The length is in bytes minus one, and stereo frames count twice. For example, 441 stereo
  // frames give 881 (0x371): low byte 0x71, high byte 0x03.
  const auto length = static_cast<std::uint16_t>((stereo_ ? frames * 2 : frames) - 1);
  const auto low = static_cast<std::uint8_t>(length & 0xFF);
  const auto high = static_cast<std::uint8_t>(length >> 8);
  if ((sixteenBitCard() && stereo_) || sixteenBitTransfer_) {
    // An unchanged length with `same` needs only the continue command.
    if (same && length == lastBlockLength_) {
      write(sixteenBitTransfer_ ? kContinueAutoInit16 : kContinueAutoInit8);
    } else {
      write(sixteenBitTransfer_ ? kAutoInit16 : kAutoInit8);
      write(stereo_ ? 0x20 : 0x00);
      write(low);
      write(high);
      lastBlockLength_ = length;
    }
  } else if (highSpeedCapable()) {
    if (!(same && length == lastBlockLength_)) {
      write(kBlockSize);
      write(low);
      write(high);
      lastBlockLength_ = length;
    }
    // A 16-bit card is not sent the high-speed command again for a same-form block.
    if (!(sixteenBitCard() && same)) write(kHighSpeedOutput);
  } else {
    // The length is cleared, so the next high-speed or auto-init block always sends its full form:
    // lengths are at least 9.
    lastBlockLength_ = 0;
    write(kSingleCycleOutput);
    write(low);
    write(high);
  }
}

}  // namespace brellix
