// Device 2, "Adlib": the OPL2 as a crude DAC. One operator sounds a fixed ultrasonic tone with
// the absolute-sine waveform and no decay; each timer interrupt sets its total level from the
// top five bits of the mono sample (low samples are loud: the level is an attenuation).
#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "pc/machine.h"

namespace brellix {

namespace {

constexpr std::uint16_t kAddressPort = 0x388;
constexpr std::uint16_t kDataPort = 0x389;
constexpr int kAddressDelayReads = 6;
constexpr int kDataDelayReads = 35;
constexpr std::uint8_t kCarrierTotalLevel = 0x43;  // operator slot 3: channel 0's carrier

struct RegisterValue {
  std::uint8_t reg;
  std::uint8_t value;
};

// The sample voice, in the order it is set up.
constexpr RegisterValue kVoiceSetup[] = {
    {0x01, 0x20},  // waveform select enable
    {0xC0, 0x01},  // channel 0: additive connection, no feedback
    {0x23, 0x27},  // slot 3: sustained envelope, frequency multiple 7
    {0x43, 0x00},  // slot 3 total level 0 (loudest)
    {0x63, 0xFF},  // slot 3 attack 15, decay 15
    {0x83, 0x0F},  // slot 3 sustain level 0, release 15
    {0xE3, 0x02},  // slot 3 waveform 2: absolute sine
    {0xA0, 0x0C},  // channel 0 frequency number low byte
    {0xB0, 0x3F},  // key on, block 7, frequency number 0x30C
};

class AdlibDevice : public OutputDevice {
 public:
  explicit AdlibDevice(OutputServices& services) : OutputDevice(services, "Adlib", false) {}

  void start(std::uint16_t rateHz) override {
    resetChip();
    for (const RegisterValue& r : kVoiceSetup) registerWrite(r.reg, r.value);
    timer().timerSetup(rateHz);
  }
  void setRate(std::uint16_t rateHz) override { timer().timerSetup(rateHz); }
  void stop() override { resetChip(); }
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) override {
    timer().runHandlerFrame(registers, [this] {
      const MixFrame* frame = fetch().takeFrame();
      if (!frame) return;
      pc::Machine& m = machine();
      m.out8(kAddressPort, kCarrierTotalLevel);
      for (int i = 0; i < kAddressDelayReads; ++i) m.in8(kAddressPort);
      m.out8(kDataPort, static_cast<std::uint8_t>(monoByte(*frame) >> 3));
    });
  }

 private:
  // The reads are the delays the chip needs after an address and after a data write.
  void registerWrite(std::uint8_t reg, std::uint8_t value) {
    pc::Machine& m = machine();
    m.out8(kAddressPort, reg);
    for (int i = 0; i < kAddressDelayReads; ++i) m.in8(kAddressPort);
    m.out8(kDataPort, value);
    for (int i = 0; i < kDataDelayReads; ++i) m.in8(kDataPort);
  }
  void resetChip() {
    for (int reg = 1; reg <= 255; ++reg) registerWrite(static_cast<std::uint8_t>(reg), 0);
  }
};

}  // namespace

std::unique_ptr<OutputDevice> makeAdlibDevice(OutputServices& services) { return std::make_unique<AdlibDevice>(services); }

}  // namespace brellix
