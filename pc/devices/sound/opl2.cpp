// Registers, timers and voice synthesis of the OPL2.
#include "pc/devices/sound/opl2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

// Frequency multiple x 2 for each MULT value (0 means one half).
constexpr std::array<std::uint32_t, 16> kMultipleTimesTwo = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key scale attenuation for the top four F-number bits at block 7, in 0.75 dB units.
constexpr std::array<int, 16> kKeyScaleLevel = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
// Envelope units (0.1875 dB) per key scale unit for KSL = 0, 1 (3 dB/oct), 2 (1.5), 3 (6).
constexpr std::array<int, 4> kKeyScaleWeight = {0, 2, 1, 4};
// Output level per synthesised unit: one operator at full level is half of full scale.
constexpr std::int32_t kOutputScale = 4;

}  // namespace

Opl2::Opl2(Machine& machine, SoundTimeline& timeline)
    : machine_(machine),
      timeline_(timeline),
      source_(timeline.addSource(SoundSourceOptions{"OPL2", SoundRoute::both, true, false})) {
  // Quarter sine in log2 units of 1/256, and the inverse exponent table.
  for (int i = 0; i < 256; ++i) {
    // The half-step offset keeps s above zero, so the logarithm stays finite. Entry 0 holds the
    // largest attenuation and entry 255 the smallest.
    const double s = std::sin((i + 0.5) * std::numbers::pi / 512.0);
    logSine_[i] = static_cast<std::uint16_t>(std::lround(-std::log2(s) * 256.0));
    // Entry 0 is 4095 and entry 255 is about 2053. Together with a right shift by the whole part
    // of a log level, this table turns the log level back into a linear amplitude.
    exponent_[i] = static_cast<std::uint16_t>(std::lround(4095.0 * std::exp2(-i / 256.0)));
  }
  timeline_.addProducer(*this);
  // Claims the address and data pair 0x388-0x389. Any further aliases are added to claims_
  // alongside it.
  addPortAlias(kAdlibPort);
}

Opl2::~Opl2() { timeline_.removeProducer(*this); }

void Opl2::addPortAlias(std::uint16_t port) { claims_.push_back(machine_.ports().claim(port, 2, *this)); }

// --- Ports and registers

std::uint8_t Opl2::readPort(std::uint16_t port) {
  if (port & 1) return 0xFF;  // the data port cannot be read
  return status();
}

// A data write goes to the register last latched from the address port. An address write only
// latches the index.
void Opl2::writePort(std::uint16_t port, std::uint8_t value) {
  if (port & 1) {
    timeline_.noteFeed(machine_.now());
    write(address_, value);
  } else {
    address_ = value;
  }
}

Ticks Opl2::timerPeriod(int timer) const {
  const Ticks step = timer == 0 ? microseconds(80) : microseconds(320);
  // The period is (256 - register) steps. Timer 1 at 0xFF lasts 80 us; at 0x00 it lasts 256 x 80 =
  // 20480 us.
  return (256 - registers_[timer == 0 ? kTimer1 : kTimer2]) * step;
}

std::uint8_t Opl2::status() {
  const Ticks now = machine_.now();
  const std::uint8_t control = registers_[kTimerControl];
  for (int timer = 0; timer < 2; ++timer) {
    const std::uint8_t mask = timer == 0 ? 0x40 : 0x20;
    // Flags are computed when the status is read. A running, unmasked timer sets its flag once its
    // first period since start has passed, and the flag then stays set until a reset write.
    if (timerStart_[timer] != kNever && (control & mask) == 0 && now >= timerStart_[timer] + timerPeriod(timer)) flags_ |= mask;
  }
  // The IRQ bit is set whenever any flag is set, and the low bits always read 0x06.
  return static_cast<std::uint8_t>((flags_ ? kStatusIrq : 0) | flags_ | kStatusOpl2);
}

void Opl2::write(std::uint8_t index, std::uint8_t value) {
  const Ticks now = machine_.now();
  // Samples up to now are produced first, so they use the registers as they were before this
  // write.
  produceUntil(now);
  if (index == kTimerControl) {
    // The reset bit clears the flags and leaves both the timers and the stored control value
    // unchanged.
    if (value & 0x80) {
      flags_ = 0;
      return;
    }
    status();  // latch what the timers did under the old control value
    for (int timer = 0; timer < 2; ++timer) {
      // Bit 0 starts timer 1 and bit 1 starts timer 2. A timer that is already running keeps its
      // start time, and clearing the bit stops it.
      const bool start = (value >> timer) & 1;
      if (!start) timerStart_[timer] = kNever;
      else if (timerStart_[timer] == kNever) timerStart_[timer] = now;
    }
    registers_[index] = value;
    return;
  }

  const std::uint8_t old = registers_[index];
  registers_[index] = value;
  // Only a change of the key-on bit (bit 5) calls keyChange, so rewriting the block or F-number
  // while the key is held does not restart the note.
  if (index >= 0xB0 && index <= 0xB8) {
    const bool wasOn = (old & 0x20) != 0;
    const bool on = (value & 0x20) != 0;
    if (on != wasOn) keyChange(index - 0xB0, on);
  }
  // What a listener hears changes with a voice's registers, not with its carrier wave.
  if (index >= 0x20 && old != value && anyVoiceSounding()) timeline_.noteActivity(now);
}

void Opl2::keyChange(int channel, bool on) {
  // Key-on restarts the attack and the phase of both operators from their current envelope.
  // Key-off sends only the operators that are still sounding into release.
  for (Operator& op : channels_[channel].ops) {
    if (on) {
      op.stage = Stage::attack;
      op.phase = 0;
    } else if (op.stage != Stage::off) {
      op.stage = Stage::release;
    }
  }
}

// --- Synthesis

Ticks Opl2::sampleTime(std::uint64_t index) const {
  // Splitting the index into whole seconds and a remainder avoids overflow. For example, index
  // 49716 maps to exactly one second.
  return static_cast<Ticks>(index / kSampleRateHz) * kTicksPerSecond +
         static_cast<Ticks>(index % kSampleRateHz) * kTicksPerSecond / kSampleRateHz;
}

bool Opl2::anyVoiceSounding() const {
  for (const Channel& c : channels_)
    for (const Operator& op : c.ops)
      if (op.stage != Stage::off) return true;
  return false;
}

void Opl2::produceUntil(Ticks until) {
  while (sampleTime(nextSample_) <= until) {
    // In silence, nextSample_ jumps to the first sample after until (floor of until x rate / ticks
    // per second, plus 1). The max stops it from moving backwards.
    if (!anyVoiceSounding()) {
      // Nothing sounds: the output stays where the last sample left it (zero).
      const auto whole = static_cast<std::uint64_t>(until / kTicksPerSecond);
      const auto part = static_cast<std::uint64_t>(until % kTicksPerSecond);
      nextSample_ = std::max(nextSample_, whole * kSampleRateHz + part * kSampleRateHz / kTicksPerSecond + 1);
      timeline_.setLevel(source_, until, 0);
      break;
    }
    // Each sample is placed at its own time and scaled by kOutputScale.
    timeline_.setLevel(source_, sampleTime(nextSample_), synthesiseSample() * kOutputScale);
    ++nextSample_;
  }
}

// Channels sit in groups of three whose slots are 8 apart, and the carrier is 3 slots after the
// modulator. For example, channel 4, operator 1 gives 8 + 1 + 3 = 12.
int Opl2::slotRegisterOffset(int channel, int op) const { return (channel / 3) * 8 + channel % 3 + 3 * op; }

int Opl2::effectiveRate(int rate, int channel, int op) const {
  if (rate == 0) return 0;
  const int fnum = registers_[0xA0 + channel] | ((registers_[0xB0 + channel] & 3) << 8);
  const int block = (registers_[0xB0 + channel] >> 2) & 7;
  const bool noteSelect = (registers_[kKeyboardSplit] & 0x40) != 0;
  // The key code is block x 2 plus one F-number bit: bit 9, or bit 8 with note select. For
  // example, rate 10, block 4 and F-number 0x200 give key code 9. With KSR off that adds 9 >> 2 =
  // 2, so the result is 42.
  const int keyCode = (block << 1) | ((noteSelect ? fnum >> 8 : fnum >> 9) & 1);
  const bool keyScaleRate = (registers_[0x20 + slotRegisterOffset(channel, op)] & 0x10) != 0;
  return std::min(63, rate * 4 + (keyScaleRate ? keyCode : keyCode >> 2));
}

void Opl2::stepEnvelope(int channel, int op) {
  Operator& o = channels_[channel].ops[op];
  const int slot = slotRegisterOffset(channel, op);
  const std::uint32_t silent = kSilentEnvelope << kEnvelopeFraction;
  auto increment = [&](int rateRegisterValue) -> std::uint32_t {
    const int rate = effectiveRate(rateRegisterValue, channel, op);
    // Rates below 4 never move the envelope. Otherwise the step is (4 + low two bits) << (rate /
    // 4), so rate 42 gives 6 << 10 = 6144 fractional units.
    return rate < 4 ? 0u : (4u + (rate & 3)) << (rate >> 2);
  };
  switch (o.stage) {
    case Stage::off:
      return;
    case Stage::attack: {
      const int rate = effectiveRate(registers_[0x60 + slot] >> 4, channel, op);
      // Rate 60 and above attack at once. Rates below 4 leave the envelope unchanged in attack.
      if (rate >= 60) {
        o.envelope = 0;
      } else if (rate >= 4) {
        // The attack falls exponentially: its step is proportional to the attenuation left.
        const std::uint32_t step = (4u + (rate & 3)) << (rate >> 2);
        const std::uint64_t delta = (std::uint64_t{o.envelope >> kEnvelopeFraction} + 1) * step >> 3;
        o.envelope = delta >= o.envelope ? 0 : static_cast<std::uint32_t>(o.envelope - delta);
      }
      if (o.envelope == 0) o.stage = Stage::decay;
      return;
    }
    case Stage::decay: {
      const int sustainLevel = registers_[0x80 + slot] >> 4;
      // Each SL step is 16 envelope units (3 dB). SL 15 targets 496 instead of 240.
      const std::uint32_t target = static_cast<std::uint32_t>(sustainLevel == 15 ? 496 : sustainLevel * 16) << kEnvelopeFraction;
      o.envelope += increment(registers_[0x60 + slot] & 0x0F);
      if (o.envelope >= target) {
        o.envelope = target;
        o.stage = Stage::sustain;
      }
      return;
    }
    case Stage::sustain:
      if (registers_[0x20 + slot] & 0x20) return;  // sustained sound: holds while the key is down
      [[fallthrough]];
    case Stage::release:
      // A sustain without EGT decays at the release rate but stays in sustain, so the operator
      // clamps at silence without turning off until key-off.
      o.envelope += increment(registers_[0x80 + slot] & 0x0F);
      if (o.envelope >= silent) {
        o.envelope = silent;
        if (o.stage == Stage::release) o.stage = Stage::off;
      }
      return;
  }
}

std::int32_t Opl2::operatorOutput(int channel, int op, std::int32_t modulation) {
  Operator& o = channels_[channel].ops[op];
  const int slot = slotRegisterOffset(channel, op);
  const int fnum = registers_[0xA0 + channel] | ((registers_[0xB0 + channel] & 3) << 8);
  const int block = (registers_[0xB0 + channel] >> 2) & 7;
  const std::uint8_t r20 = registers_[0x20 + slot];
  const std::uint8_t r40 = registers_[0x40 + slot];

  // The waveform index is the phase's top 10 bits plus the modulation, wrapped to 1024 entries. It
  // is taken before the phase advances.
  const std::uint32_t index = ((o.phase >> 10) + static_cast<std::uint32_t>(modulation)) & 1023;
  // The phase advances by (fnum << block) x MULT. For example, 0x200 at block 4 with MULT 1 adds
  // 8192 per sample, which makes a 128-sample period, about 388 Hz.
  o.phase = (o.phase + ((static_cast<std::uint32_t>(fnum) << block) * kMultipleTimesTwo[r20 & 0x0F] >> 1)) & 0xFFFFF;

  // Key scaling starts from the table entry for the top four F-number bits and subtracts 8 for
  // each block below 7, never going below zero.
  int keyScale = kKeyScaleLevel[fnum >> 6] - 8 * (7 - block);
  if (keyScale < 0) keyScale = 0;
  // Sums everything in envelope units (0.1875 dB): the envelope, total level x 4 (0.75 dB steps),
  // and key scale x the KSL weight.
  const int attenuation = static_cast<int>(o.envelope >> kEnvelopeFraction) + (r40 & 0x3F) * 4 + keyScale * kKeyScaleWeight[r40 >> 6];
  // The envelope is stepped after its value is read, so this sample uses the value from before the
  // step.
  stepEnvelope(channel, op);
  if (attenuation >= static_cast<int>(kSilentEnvelope)) return 0;

  const int waveform = (registers_[kTest] & 0x20) ? registers_[0xE0 + slot] & 3 : 0;
  const std::uint32_t quarter = index >> 8;
  // Odd quarters mirror the position. For example, index 300 is quarter 1 at position 255 - 44 =
  // 211.
  std::uint32_t position = index & 0xFF;
  if (quarter & 1) position = 255 - position;
  bool negative = quarter >= 2;
  switch (waveform) {
    case 1:  // half sine
      if (negative) return 0;
      break;
    case 2:  // absolute sine
      negative = false;
      break;
    case 3:  // rising quarter of the absolute sine, then silence
      if (quarter & 1) return 0;
      negative = false;
      break;
    default:
      break;
  }
  // The attenuation is scaled into the table's log2 units of 1/256 and added to the sine's own log
  // value.
  const int logLevel = logSine_[position] + attenuation * 8;
  // A shift of 13 or more would leave nothing of the 12-bit exponent value, so the output is zero.
  if ((logLevel >> 8) >= 13) return 0;
  const std::int32_t amplitude = exponent_[logLevel & 0xFF] >> (logLevel >> 8);
  return negative ? -amplitude : amplitude;
}

std::int32_t Opl2::synthesiseSample() {
  std::int32_t sum = 0;
  for (int c = 0; c < 9; ++c) {
    Channel& ch = channels_[c];
    const std::uint8_t rC0 = registers_[0xC0 + c];
    const int feedback = (rC0 >> 1) & 7;
    // Feedback feeds back the sum of the modulator's last two outputs. Feedback 7 shifts that sum
    // right by 2 and feedback 1 by 8.
    const std::int32_t selfModulation = feedback ? (ch.feedback[0] + ch.feedback[1]) >> (9 - feedback) : 0;
    const std::int32_t modulator = operatorOutput(c, 0, selfModulation);
    ch.feedback[1] = ch.feedback[0];
    ch.feedback[0] = modulator;
    // Connection bit set: both operators are added to the output. Clear: the modulator, halved,
    // phase-modulates the carrier.
    if (rC0 & 1) {
      sum += modulator + operatorOutput(c, 1, 0);
    } else {
      sum += operatorOutput(c, 1, modulator >> 1);
    }
  }
  return sum;
}

}  // namespace pc
