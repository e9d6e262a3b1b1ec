// DSP and DMA set-up per card, the card's interrupt and the transfer watchdog.
#include "soundkit/kit_output.h"

#include <algorithm>

namespace soundkit {

namespace {
constexpr std::uint16_t kPicMaster = 0x20;
constexpr std::uint16_t kPicSlave = 0xA0;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
// Versions hold the major number in the high byte, so 0x0201 is 2.01.
constexpr std::uint16_t kFirstAutoInitVersion = 0x0200;
constexpr std::uint16_t kFirstHighSpeedVersion = 0x0201;
constexpr std::uint16_t kFirstDsp4Version = 0x0400;

int picLine(std::uint8_t irq) { return irq == 2 ? 9 : irq; }
}  // namespace

KitOutput::KitOutput(pc::Machine& machine, Fill fill, std::function<bool()> idle)
    : machine_(machine), fill_(std::move(fill)), idle_(std::move(idle)), buffer_(machine) {
  entry_ = machine_.registerHandler([this](pc::Registers&) { onInterrupt(); });
}

KitOutput::~KitOutput() {
  stop();
  machine_.releaseHandler(entry_);
}

void KitOutput::configure(const CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes) {
  card_ = card;
  stereo_ = card.stereo != 0;
  dsp4_ = card.version >= kFirstDsp4Version;
  // 16-bit output needs both a DSP 4 and a card record of 2-byte samples; otherwise the card plays
  // unsigned bytes.
  words_ = dsp4_ && card.sampleBytes == 2;
  singleCycle_ = card.version < kFirstAutoInitVersion;
  const std::uint32_t channels = stereo_ ? 2 : 1;
  std::uint32_t wanted = std::clamp<std::uint32_t>(rateHz, card.lowestRateHz, card.highestRateHz);
  if (dsp4_) {
    rateHz_ = wanted;
    highSpeed_ = false;
  } else {
    // The time constant gives 1,000,000 / (256 - tc) bytes per second, both sides together.
    const std::uint32_t units = wanted * channels;
    // The divisor is rounded to nearest. For example, 22050 Hz stereo gives 44100 units and
    // divisor (1000000+22050)/44100 = 23, so tc is 233. The card then plays 43478 units, which is
    // 21739 Hz per side. That is above 23000, so high speed is used from DSP 2.01.
    std::uint32_t divisor = (1'000'000u + units / 2) / units;
    // Clamping to 1..256 keeps 256 - divisor inside 0..255.
    divisor = std::clamp<std::uint32_t>(divisor, 1, 256);
    timeConstant_ = static_cast<std::uint8_t>(256 - divisor);
    const std::uint32_t actualUnits = (1'000'000u + divisor / 2) / divisor;
    rateHz_ = actualUnits / channels;
    highSpeed_ = actualUnits > kNormalModeLimit && card.version >= kFirstHighSpeedVersion;
  }
  // Two halves, each a whole number of frames.
  const std::uint32_t frameBytes = channels * (words_ ? 2 : 1);
  std::uint32_t total = std::clamp<std::uint32_t>(bufferBytes, kMinimumBufferBytes, kMaximumBufferBytes);
  // Rounds each half down to whole frames. For example, 1002 bytes in 16-bit stereo (4-byte
  // frames) gives 501 / 4 x 4 = 500.
  halfBytes_ = (total / 2) / frameBytes * frameBytes;
}

std::uint8_t KitOutput::vectorNumber() const {
  const int line = picLine(card_.irq);
  return static_cast<std::uint8_t>(line < 8 ? 8 + line : 0x68 + line);
}

bool KitOutput::start() {
  if (running_) return true;
  if (!buffer_.allocated() && !buffer_.allocate(2 * halfBytes_)) return false;
  DspPort dsp(machine_, card_.ioPort);
  // This value is written back by stop, because startTransfer may change the stereo bit.
  if (card_.mixer) savedOutputControl_ = dsp.mixerRead(DspPort::kMixerOutputControl);
  {
    // The vector, mask and running_ change together with interrupts off, so the card's interrupt
    // never finds a half-installed handler.
    pc::InterruptGuard guard(machine_);
    previousVector_ = machine_.vector(vectorNumber());
    machine_.setVector(vectorNumber(), entry_);
    vectorTaken_ = true;
    const int line = picLine(card_.irq);
    const std::uint16_t maskPort = line >= 8 ? kPicSlave + 1 : kPicMaster + 1;
    const std::uint8_t mask = machine_.in8(maskPort);
    // Remembers whether the line was masked, so stop masks it again only in that case.
    wasMasked_ = (mask >> (line & 7)) & 1;
    machine_.out8(maskPort, static_cast<std::uint8_t>(mask & ~(1u << (line & 7))));
    if (line >= 8) machine_.out8(kPicMaster + 1, static_cast<std::uint8_t>(machine_.in8(kPicMaster + 1) & ~(1u << 2)));
    running_ = true;
  }
  startTransfer();
  return true;
}

void KitOutput::startTransfer() {
  pc::InterruptGuard guard(machine_);
  DspPort dsp(machine_, card_.ioPort);
  // The reset ends whatever transfer was under way before the DSP is programmed again.
  dsp.reset();
  halted_ = false;
  idleFills_ = 0;
  // Both halves are filled before the DMA starts. The first interrupt marks the end of half 0,
  // which is why nextHalf_ is 0 again here.
  nextHalf_ = 0;
  fillHalf(0);
  fillHalf(1);
  nextHalf_ = 0;
  // Before DSP 4, stereo is chosen through the mixer bit; DSP 4 commands carry the mode
  // themselves.
  if (card_.mixer && !dsp4_) {
    const std::uint8_t control = dsp.mixerRead(DspPort::kMixerOutputControl);
    const std::uint8_t wanted = stereo_ ? (control | DspPort::kMixerStereoBit) : (control & ~DspPort::kMixerStereoBit);
    dsp.mixerWrite(DspPort::kMixerOutputControl, wanted);
  }
  // The DMA channel loops over the whole buffer, while the DSP block is one half, so an interrupt
  // comes at each half boundary.
  programDmaChannel(machine_, card_.dmaChannel, dma::kModeAutoInitRead, buffer_.linear(), 2 * halfBytes_);
  // Block lengths count samples (both sides), less one.
  const std::uint16_t blockLength = static_cast<std::uint16_t>(halfBytes_ / (words_ ? 2 : 1) - 1);
  // The DSP 4 rate is sent as the high byte then the low byte, while the block length goes low
  // byte first.
  if (dsp4_) {
    dsp.write(DspPort::kOutputRate);
    dsp.write(static_cast<std::uint8_t>(rateHz_ >> 8));
    dsp.write(static_cast<std::uint8_t>(rateHz_ & 0xFF));
    if (words_) {
      dsp.write(DspPort::kAutoInit16Dsp4);
      dsp.write(stereo_ ? DspPort::kDsp4StereoSigned : DspPort::kDsp4MonoSigned);
    } else {
      dsp.write(DspPort::kAutoInit8Dsp4);
      dsp.write(stereo_ ? DspPort::kDsp4StereoUnsigned : DspPort::kDsp4MonoUnsigned);
    }
    dsp.write(static_cast<std::uint8_t>(blockLength & 0xFF));
    dsp.write(static_cast<std::uint8_t>(blockLength >> 8));
  } else {
    dsp.write(DspPort::kSpeakerOn);
    dsp.write(DspPort::kTimeConstant);
    dsp.write(timeConstant_);
    // A single-cycle block plays once and is started again in onInterrupt; otherwise 0x48 sets the
    // block length before the auto-init start command.
    if (singleCycle_) {
      dsp.write(DspPort::kSingleCycleOutput);
    } else {
      dsp.write(DspPort::kBlockSize);
    }
    dsp.write(static_cast<std::uint8_t>(blockLength & 0xFF));
    dsp.write(static_cast<std::uint8_t>(blockLength >> 8));
    if (!singleCycle_) dsp.write(highSpeed_ ? DspPort::kHighSpeedAutoInit : DspPort::kAutoInitOutput);
  }
  // Baseline for the watchdog's next comparison.
  watchedInterrupts_ = interrupts_;
  watchedCount_ = dmaUnitsLeft(machine_, card_.dmaChannel);
}

void KitOutput::fillHalf(int half) {
  std::uint8_t* bytes = machine_.memory().data(buffer_.linear() + static_cast<std::uint32_t>(half) * halfBytes_);
  // Frames per half are found by dividing by the frame size; for example, 2048 bytes of 16-bit
  // stereo gives 512 frames.
  fill_(bytes, halfBytes_ / ((stereo_ ? 2 : 1) * (words_ ? 2 : 1)), words_);
}

void KitOutput::onInterrupt() {
  DspPort dsp(machine_, card_.ioPort);
  // Each transfer width is acknowledged at its own port.
  if (words_) dsp.acknowledgeInterrupt16();
  else dsp.acknowledgeInterrupt();
  ++interrupts_;
  if (running_) {
    if (singleCycle_) {
      // Single-cycle is only used before DSP 2.00, where words_ is false, so the byte count less
      // one is the sample length.
      const std::uint16_t blockLength = static_cast<std::uint16_t>(halfBytes_ - 1);
      dsp.write(DspPort::kSingleCycleOutput);
      dsp.write(static_cast<std::uint8_t>(blockLength & 0xFF));
      dsp.write(static_cast<std::uint8_t>(blockLength >> 8));
    }
    // The half that has just played is refilled while the card plays the other.
    fillHalf(nextHalf_);
    nextHalf_ ^= 1;
    // Counts consecutive fills made after the music ended; any fill with music resets the count.
    idleFills_ = idle_ && idle_() ? idleFills_ + 1 : 0;
    // Both halves hold only silence mixed after the music ended, and the half now playing is
    // one of them: the transfer halts (a reset also ends a high-speed transfer).
    if (idleFills_ >= 3) {
      dsp.reset();
      maskDmaChannel(machine_, card_.dmaChannel);
      halted_ = true;
    }
  }
  // End of interrupt is sent even when not running, so the controller keeps passing this line's
  // interrupts.
  endOfInterrupt();
}

void KitOutput::resume() {
  // Only a running transfer that halted for silence is started again.
  if (!running_ || !halted_) return;
  startTransfer();
}

void KitOutput::endOfInterrupt() {
  // A slave line needs an end of interrupt at both controllers, the slave first.
  if (picLine(card_.irq) >= 8) machine_.out8(kPicSlave, kEndOfInterrupt);
  machine_.out8(kPicMaster, kEndOfInterrupt);
}

void KitOutput::checkTransfer() {
  if (!running_ || halted_) return;
  const std::uint32_t count = dmaUnitsLeft(machine_, card_.dmaChannel);
  // The transfer counts as alive when the DMA count moved or an interrupt arrived since the last
  // tick; otherwise it is restarted.
  const bool moved = count != watchedCount_ || interrupts_ != watchedInterrupts_;
  watchedCount_ = count;
  watchedInterrupts_ = interrupts_;
  if (moved) return;
  ++restarts_;
  startTransfer();
}

void KitOutput::stop() {
  // Once the vector is back and running_ is false, another call does nothing.
  if (!running_ && !vectorTaken_) return;
  running_ = false;
  if (machine_.switchedOff()) {
    // No port access on a machine being switched off: only the vector goes back.
    if (vectorTaken_) machine_.setVector(vectorNumber(), previousVector_);
    vectorTaken_ = false;
    return;
  }
  DspPort dsp(machine_, card_.ioPort);
  // A reset ends any transfer, a high-speed one too.
  dsp.reset();
  // The speaker is only switched on before DSP 4, so it is only switched off there.
  if (!dsp4_) dsp.write(DspPort::kSpeakerOff);
  maskDmaChannel(machine_, card_.dmaChannel);
  if (card_.mixer) dsp.mixerWrite(DspPort::kMixerOutputControl, savedOutputControl_);
  pc::InterruptGuard guard(machine_);
  if (vectorTaken_) {
    const int line = picLine(card_.irq);
    if (wasMasked_) {
      const std::uint16_t maskPort = line >= 8 ? kPicSlave + 1 : kPicMaster + 1;
      machine_.out8(maskPort, static_cast<std::uint8_t>(machine_.in8(maskPort) | (1u << (line & 7))));
    }
    machine_.setVector(vectorNumber(), previousVector_);
    vectorTaken_ = false;
  }
  // The buffer goes back, so the next start allocates it again.
  buffer_.release();
}

}  // namespace soundkit
