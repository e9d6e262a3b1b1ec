// The OPL2 FM synthesis chip of an Adlib card (0x388 address/status, 0x389 data), also seen at
// base + 8/9 of a Sound Blaster: register file, the two timers and their status flags, and nine
// two-operator voices synthesised at the chip's own rate (phase generators, envelopes, the four
// waveforms, feedback and both connections). Rhythm mode and tremolo/vibrato are not modelled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/port_bus.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

class Opl2 final : public Component, public PortDevice, public SoundProducer {
 public:
  static constexpr std::uint16_t kAdlibPort = 0x388;
  static constexpr std::uint32_t kSampleRateHz = 49716;  // 14.31818 MHz / 288

  // Registers.
  static constexpr std::uint8_t kTest = 0x01;          // bit 5: waveform select enable
  static constexpr std::uint8_t kTimer1 = 0x02;        // 80 us steps
  static constexpr std::uint8_t kTimer2 = 0x03;        // 320 us steps
  static constexpr std::uint8_t kTimerControl = 0x04;  // 7 reset flags, 6/5 mask T1/T2, 1/0 start T2/T1
  static constexpr std::uint8_t kKeyboardSplit = 0x08; // bit 6: note select
  // Per operator slot (+0x00..0x15): 0x20 AM VIB EGT KSR MULT, 0x40 KSL TL, 0x60 AR DR,
  // 0x80 SL RR, 0xE0 waveform. Per channel (+0..8): 0xA0 F-number low, 0xB0 key-on block
  // F-number high, 0xC0 feedback connection.

  // Status bits.
  static constexpr std::uint8_t kStatusIrq = 0x80;
  static constexpr std::uint8_t kStatusTimer1 = 0x40;
  static constexpr std::uint8_t kStatusTimer2 = 0x20;
  static constexpr std::uint8_t kStatusOpl2 = 0x06;  // the low bits an OPL2 always reads

  Opl2(Machine& machine, SoundTimeline& timeline);
  ~Opl2() override;
  Opl2(const Opl2&) = delete;
  Opl2& operator=(const Opl2&) = delete;

  // Answers at another address pair too (a Sound Blaster's base + 8).
  void addPortAlias(std::uint16_t port);

  std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
  SoundSourceId source() const { return source_; }
  std::uint8_t status();

  void produceUntil(Ticks when) override;

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  enum class Stage : std::uint8_t { off, attack, decay, sustain, release };

  struct Operator {
    std::uint32_t phase = 0;  // 20 bits: the top 10 index the waveform
    std::uint32_t envelope = kSilentEnvelope << kEnvelopeFraction;
    Stage stage = Stage::off;
  };
  struct Channel {
    std::array<Operator, 2> ops{};  // modulator, carrier
    std::array<std::int32_t, 2> feedback{};
  };

  static constexpr std::uint32_t kSilentEnvelope = 511;
  static constexpr int kEnvelopeFraction = 14;

  void write(std::uint8_t index, std::uint8_t value);
  void keyChange(int channel, bool on);
  std::int32_t synthesiseSample();
  std::int32_t operatorOutput(int channel, int op, std::int32_t modulation);
  void stepEnvelope(int channel, int op);
  int slotRegisterOffset(int channel, int op) const;
  int effectiveRate(int rate, int channel, int op) const;
  Ticks sampleTime(std::uint64_t index) const;
  bool anyVoiceSounding() const;
  Ticks timerPeriod(int timer) const;

  Machine& machine_;
  SoundTimeline& timeline_;
  SoundSourceId source_;
  std::array<std::uint8_t, 256> registers_{};
  std::uint8_t address_ = 0;
  std::array<Channel, 9> channels_{};
  std::uint64_t nextSample_ = 0;

  // Timers: running since `start`, flags latched until reset.
  std::array<Ticks, 2> timerStart_{kNever, kNever};
  std::uint8_t flags_ = 0;

  std::array<std::uint16_t, 256> logSine_{};
  std::array<std::uint16_t, 256> exponent_{};
  std::vector<PortClaim> claims_;
};

}  // namespace pc
