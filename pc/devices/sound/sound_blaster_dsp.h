// The Sound Blaster DSP: reset handshake, command parser, direct 8-bit output, DMA-driven
// playback (single-cycle, auto-initialise and high-speed blocks, the DSP 4.x commands) with an
// interrupt at each block end, and the busy/ready status bits. Its two DAC outputs (left and
// right) are timeline sources; in mono both carry the same level.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "pc/devices/sound/dma_controller.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/event_queue.h"
#include "pc/machine.h"
#include "pc/port_bus.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

// The card's interrupt line as the DSP drives it: high from a block end until acknowledged.
struct IrqLine {
  std::function<void()> raise;
  std::function<void()> lower;
};

struct DspConfig {
  std::uint16_t base = 0x220;
  std::uint8_t dma8 = 1;
  std::uint8_t dma16 = 5;
  std::uint16_t version = 0x0302;  // major in the high byte
};

class SoundBlasterDsp final : public Component, public PortDevice, public SoundProducer {
 public:
  // Port offsets from the base.
  static constexpr std::uint16_t kResetPort = 0x06;      // write 1 then 0: reset, then 0xAA can be read
  static constexpr std::uint16_t kReadDataPort = 0x0A;   // next byte the DSP answers with
  static constexpr std::uint16_t kWritePort = 0x0C;      // write: command or data; read: bit 7 busy
  static constexpr std::uint16_t kReadStatusPort = 0x0E; // bit 7 data available; read acknowledges the 8-bit IRQ
  static constexpr std::uint16_t kAck16Port = 0x0F;      // read acknowledges the 16-bit IRQ (DSP 4.x)

  // After a byte is written the DSP is busy this long.
  static constexpr Ticks kByteProcessing = microseconds(2);
  // After a reset ends the DSP needs this long before it answers 0xAA.
  static constexpr Ticks kResetReady = microseconds(20);

  SoundBlasterDsp(Machine& machine, SoundTimeline& timeline, DmaController& dma, const SoundBlasterMixer* mixer,
                  DspConfig config, IrqLine irq);
  ~SoundBlasterDsp() override;
  SoundBlasterDsp(const SoundBlasterDsp&) = delete;
  SoundBlasterDsp& operator=(const SoundBlasterDsp&) = delete;

  std::uint16_t version() const { return config_.version; }
  bool speakerOn() const { return speakerOn_; }
  bool playing() const { return transfer_.active; }
  bool highSpeed() const { return transfer_.active && transfer_.highSpeed; }
  std::uint8_t timeConstant() const { return timeConstant_; }
  SoundSourceId leftSource() const { return left_; }
  SoundSourceId rightSource() const { return right_; }

  void produceUntil(Ticks when) override;

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  struct Transfer {
    bool active = false;
    bool autoInit = false;
    bool highSpeed = false;
    bool words = false;         // 16-bit samples from the word DMA channel
    bool stereo = false;        // DSP 4.x: stereo set by the command's mode byte
    bool mixerStereo = false;   // older commands: stereo while the mixer chip's switch is on
    bool signedData = false;
    bool silence = false;       // command 0x80: a timed block with no data
    bool exitAfterBlock = false;
    bool paused = false;
    std::uint32_t blockUnits = 0;
    std::uint32_t remaining = 0;
    // Unit k of the clock plays at clockBase + k * unitSeconds; unitSeconds = unitNumerator / unitDenominator.
    Ticks clockBase = 0;
    std::uint64_t clockIndex = 0;
    std::uint64_t unitNumerator = 1;
    std::uint64_t unitDenominator = 1;
    Ticks blockEnd = 0;  // when the last unit of the block has played out
  };

  void resetDsp();
  void command(std::uint8_t value);
  void execute();
  int argumentCount(std::uint8_t cmd) const;
  void startTransfer(const Transfer& shape, std::uint32_t units);
  void setUnitClock(Transfer& t) const;
  Ticks unitTime(const Transfer& t, std::uint64_t index) const;
  // How many units of the block are due by `until`, from the next one on.
  std::uint64_t unitsDue(const Transfer& t, Ticks until) const;
  // Plays the next unit, or a run of due bytes; 0 when the DMA channel does not serve.
  std::uint64_t produceUnit(Transfer& t);
  std::uint64_t produceBytes(Transfer& t, std::uint64_t due);
  void rebaseClock(Ticks at);
  void finishBlock();
  void scheduleBlockEnd();
  void emit(Ticks when, std::int32_t level, bool alternate);
  void updateOutputs(Ticks when);
  void raiseIrq(bool sixteenBit);
  void answer(std::uint8_t value) { answers_.push_back(value); }
  bool stereoByMixer() const { return mixer_ && mixer_->stereo(); }
  bool dsp4() const { return config_.version >= 0x0400; }
  void pollReset();

  Machine& machine_;
  SoundTimeline& timeline_;
  DmaController& dma_;
  const SoundBlasterMixer* mixer_;
  DspConfig config_;
  IrqLine irq_;
  SoundSourceId left_;
  SoundSourceId right_;

  // Reset handshake and answers.
  bool resetHigh_ = false;
  Ticks resetReadyAt_ = kNever;
  std::deque<std::uint8_t> answers_;
  std::uint8_t lastAnswer_ = 0xFF;
  Ticks busyUntil_ = 0;

  // Command parser.
  std::uint8_t command_ = 0;
  std::uint8_t arguments_[3] = {};
  int argumentsWanted_ = -1;  // -1: waiting for a command byte
  int argumentsHave_ = 0;

  // Output stage.
  bool speakerOn_ = false;
  std::int32_t dacLeft_ = 0;
  std::int32_t dacRight_ = 0;
  bool nextIsRight_ = false;

  // Rate and transfers.
  std::uint8_t timeConstant_ = 0xA5;  // about 11 kHz until a program sets one
  std::uint32_t rateHz_ = 0;          // DSP 4.x output rate; 0: the time constant rules
  std::uint16_t blockSize_ = 0x7FF;
  std::uint8_t testRegister_ = 0;
  bool irq8Pending_ = false;
  bool irq16Pending_ = false;
  Transfer transfer_;
  Ticks producedUntil_ = 0;
  Event blockEndEvent_;
  PortClaim resetClaim_;
  PortClaim dataClaim_;
};

}  // namespace pc
