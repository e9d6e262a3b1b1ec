// The PC speaker output: level curve, pulse table, start and stop sequences, and the output step.
#include "brellix/output/pc_speaker_device.h"

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "pc/machine.h"

namespace brellix {

namespace {

struct Run {
  std::uint8_t value;
  std::uint8_t count;
};

// The level curve as runs of value x count from sample 0 upward; 47 down to 18 appear once each.
constexpr Run kHeadRuns[] = {{64, 10}, {63, 12}, {62, 10}, {61, 9}, {60, 10}, {59, 10}, {58, 10}, {57, 10}, {56, 8},
                             {55, 5},  {54, 4},  {53, 4},  {52, 3}, {51, 2},  {50, 2},  {49, 2},  {48, 2}};
constexpr Run kTailRuns[] = {{17, 2}, {16, 2}, {15, 2}, {14, 2}, {13, 3}, {12, 4}, {11, 4}, {10, 5}, {9, 9},
                             {8, 12}, {7, 7},  {6, 11}, {5, 10}, {4, 10}, {3, 10}, {2, 9},  {1, 11}};

constexpr std::array<std::uint8_t, 256> buildLevels() {
  std::array<std::uint8_t, 256> levels{};
  std::size_t i = 0;
  for (const Run& r : kHeadRuns)
    for (int n = 0; n < r.count; ++n) levels[i++] = r.value;
  for (int v = 47; v >= 18; --v) levels[i++] = static_cast<std::uint8_t>(v);
  for (const Run& r : kTailRuns)
    for (int n = 0; n < r.count; ++n) levels[i++] = r.value;
  return levels;
}

constexpr std::array<std::uint8_t, 256> kLevels = buildLevels();
static_assert(kLevels[0] == 64 && kLevels[127] == 33 && kLevels[128] == 32 && kLevels[255] == 1);

// Port 0x61 bits: timer 2 gate and speaker data.
constexpr std::uint8_t kGateAndData = 0x03;

}  // namespace

std::uint8_t pcSpeakerLevel(std::uint8_t sample) { return kLevels[sample]; }

std::array<std::uint8_t, 256> pcSpeakerPulseTable(std::uint16_t divisor) {
  std::array<std::uint8_t, 256> pulses{};
  const std::uint32_t half = divisor >> 1;
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    const std::uint32_t product = ((kLevels[i] - 1u) * half) & 0xFFFF;
    pulses[i] = static_cast<std::uint8_t>(product / 57 + 1);
  }
  return pulses;
}

void PcSpeakerDevice::start(std::uint16_t rateHz) {
  pc::Machine& m = machine();
  m.out8(kSpeakerPort, static_cast<std::uint8_t>(m.in8(kSpeakerPort) | kGateAndData));
  m.out8(kTimerControlPort, 0xB6);
  m.out8(kTimerControlPort, 0xB0);
  m.out8(kTimerControlPort, 0x34);
  m.out8(kTimerChannel2Port, 0);
  m.out8(kTimerChannel2Port, 0);
  m.out8(kTimerControlPort, 0x90);  // channel 2, low byte only, mode 0: each byte starts a pulse
  timer().timerSetup(rateHz);
  pulses_ = pcSpeakerPulseTable(timer().divisor());
}

void PcSpeakerDevice::setRate(std::uint16_t rateHz) {
  timer().timerSetup(rateHz);
  pulses_ = pcSpeakerPulseTable(timer().divisor());
}

void PcSpeakerDevice::stop() {
  pc::Machine& m = machine();
  m.out8(kSpeakerPort, static_cast<std::uint8_t>(m.in8(kSpeakerPort) & ~kGateAndData));
}

void PcSpeakerDevice::timerInterrupt(pc::Registers& registers) {
  // The pulse goes out first, at a fixed point of every sample period; the frame's own pulse
  // follows at the next interrupt.
  machine().out8(kTimerChannel2Port, nextPulse_);
  timer().runHandlerFrame(registers, [this] {
    if (const MixFrame* frame = fetch().takeFrame()) nextPulse_ = pulses_[monoByte(*frame)];
  });
}

std::unique_ptr<OutputDevice> makePcSpeakerDevice(OutputServices& services) {
  return std::make_unique<PcSpeakerDevice>(services);
}

}  // namespace brellix
