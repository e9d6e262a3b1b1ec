// The SoundBlaster Pro transfer: start, fill, kick, the DSP interrupt, the 150 Hz timer service
// and the stop handshake.
#include "brellix/output/sound_blaster_pro_device.h"

#include <algorithm>

#include <string>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/mixer/mixer.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/dma_programming.h"
#include "brellix/output/shared_sound_blaster.h"
#include "soundblaster/irq_vectors.h"
#include "pc/dos_calls.h"

namespace brellix {

namespace {
constexpr std::uint16_t kPicMasterCommand = 0x20;
constexpr std::uint16_t kPicSlaveCommand = 0xA0;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint16_t kDmaFlipFlopPort = 0x0C;
// Transfers may not cross a 64 KB page, and the buffer must end at or below 1 MB. The first 256
// bytes of the program's block are its prefix.
constexpr std::uint32_t kPageBytes = 0x10000;
constexpr std::uint32_t kDmaReach = 0x100000;
constexpr std::uint32_t kProgramPrefixBytes = 0x100;
}  // namespace

SoundBlasterProDevice::SoundBlasterProDevice(OutputServices& services)
    : OutputDevice(services, std::string(kSoundBlaster) + " Pro", true), card_(sharedSoundBlaster(services)) {
  // start installs this entry on the card's IRQ vector, and the destructor releases it.
  handlerEntry_ = machine().registerHandler([this](pc::Registers& registers) { interruptHandler(registers); });
}

SoundBlasterProDevice::~SoundBlasterProDevice() { machine().releaseHandler(handlerEntry_); }

bool SoundBlasterProDevice::detect() {
  card_.init();
  // Both checks always run, and either one makes the device usable.
  const bool pro = card_.proCheck();
  const bool sixteenBit = card_.sixteenBitCardCheck();
  return pro || sixteenBit;
}

// The buffer lies at the top of the program's own memory block, where a DOS program's heap
// ends, moved down when it would cross a 64 KB page: DMA reaches it and nothing else uses it.
bool SoundBlasterProDevice::obtainTransferBuffer() {
  // A nonzero start marks a buffer already found, and it is reused from then on.
  if (bufferStart_ != 0) return true;
  const std::uint16_t psp = pc::dos::currentPsp(machine());
  if (psp == 0) return false;
  const pc::AddressSpace& memory = machine().memory();
  // The DOS memory control block sits one paragraph below the prefix. Its first byte is 'M' or
  // 'Z', and its word at offset 3 is the block size in paragraphs. A PSP of 0x1000 puts it at
  // 0xFFF0, with the block at 0x10000.
  const std::uint32_t arena = (std::uint32_t{psp} - 1) << 4;
  const std::uint8_t signature = memory.read8(arena);
  if (signature != 'M' && signature != 'Z') return false;
  const std::uint32_t blockStart = std::uint32_t{psp} << 4;
  const std::uint32_t blockEnd = blockStart + (std::uint32_t{memory.read16(arena + 3)} << 4);
  if (blockEnd > kDmaReach || blockEnd < blockStart + kProgramPrefixBytes + kBufferBytes) return false;
  std::uint32_t start = (blockEnd - kBufferBytes) & ~0xFu;
  // A buffer spanning two pages is moved down to end at the page boundary inside it, then rounded
  // down to a paragraph.
  if (start / kPageBytes != (start + kBufferBytes - 1) / kPageBytes) start = ((start + kBufferBytes - 1) / kPageBytes * kPageBytes - kBufferBytes) & ~0xFu;
  // Moving down can reach into the prefix, which counts as failure.
  if (start < blockStart + kProgramPrefixBytes) return false;
  bufferStart_ = start;
  return true;
}

void SoundBlasterProDevice::resetTransferBuffer() {
  if (!obtainTransferBuffer()) return;
  writePosition_ = bufferStart_;
  // 128 is silence in unsigned 8-bit samples, so playback before any mixing is quiet.
  for (std::uint32_t i = 0; i < kBufferBytes; ++i) machine().memory().write8(bufferStart_ + i, 128);
}

void SoundBlasterProDevice::start(std::uint16_t rateHz) {
  // The device plays 8-bit stereo, and the shared card state is set to that before the card is
  // reset.
  card_.setStereoFlag(true);
  card_.setSixteenBitTransfer(false);
  card_.init();
  card_.proCheck();
  card_.sixteenBitCardCheck();
  // The old vector is saved only when none is held, so a second start cannot overwrite it with the
  // player's own entry.
  if (!vectorSaved_) {
    savedVector_ = soundblaster::installVector(machine(), SoundBlasterCard::kIrq, handlerEntry_);
    vectorSaved_ = true;
    soundblaster::unmaskIrq(machine(), SoundBlasterCard::kIrq);
  }
  // Without a buffer, the DMA channel is left unprogrammed and fill copies nothing.
  if (obtainTransferBuffer()) {
    programDma(machine(), SoundBlasterCard::kDmaChannel, kDmaModeAutoInitRead, bufferStart_, kBufferBytes);
  }
  card_.setStereo(true);
  // setRate only stores the time constant; applyPendingTimeConstant sends it once the timer is
  // hooked.
  setRate(rateHz);
  timer().hookTimer();
  card_.applyPendingTimeConstant();
  // This clears the handshake left by an earlier stop.
  stopRequest_ = 0;
  stopAcknowledge_ = 0;
}

void SoundBlasterProDevice::setRate(std::uint16_t rateHz) {
  // The timer runs at the mixer's tick rate whatever the output rate.
  timer().setTimerRate(Mixer::kTickRate);
  card_.setRate(rateHz);
}

std::uint32_t SoundBlasterProDevice::dmaPosition() {
  pc::Machine& m = machine();
  m.out8(kDmaFlipFlopPort, 0);
  const std::uint16_t countPort = SoundBlasterCard::kDmaChannel * 2 + 1;
  const std::uint8_t low = m.in8(countPort);
  const std::uint8_t high = m.in8(countPort);
  const auto count = static_cast<std::uint16_t>(low | (high << 8));
  // The count runs down from kBufferBytes - 1, so the result is the next byte the controller
  // reads. A count of kBufferBytes - 101 gives bufferStart_ + 100.
  return bufferStart_ + (kBufferBytes - 1) - count;
}

void SoundBlasterProDevice::fill() {
  pc::InterruptGuard guard(machine());
  const std::uint16_t frames = fetch().fetchBlock();
  // Fetched frames are added to the next block's length even when the copy below is skipped.
  pendingFrames_ = static_cast<std::uint16_t>(pendingFrames_ + frames);
  if (frames < kMinBlockFrames || bufferStart_ == 0) return;

  const bool stereo = card_.stereo();
  const std::uint32_t bytes = stereo ? frames * 2u : frames;
  const std::uint32_t position = dmaPosition();
  // Free space runs from the write position forward to the DMA read position around the ring. A
  // read position at start + 100 and a write position at start + 40 give 60 bytes. Equal positions
  // count as room for the whole block.
  const std::uint32_t free = (position + kBufferBytes - writePosition_) % kBufferBytes;
  std::uint32_t n = (free == 0 || free >= bytes) ? bytes : free;
  // n is now in frames. For a 400-frame stereo block with 300 free bytes, n is 150 frames, and the
  // rest of the block is not copied.
  if (stereo) n /= 2;

  // The frames go into the ring in runs up to its end.
  const std::uint32_t end = bufferStart_ + kBufferBytes;
  const std::uint32_t bytesPerFrame = stereo ? 2 : 1;
  std::uint8_t* buffer = machine().memory().data(bufferStart_);
  const MixFrame* frame = fetch().framePointer();
  const std::uint16_t live = fetch().currentBlock() ? fetch().currentBlock()->liveColumns : kAllColumns;
  while (n > 0) {
    // A stereo pair that straddles the end (after a switch from mono left the position odd)
    // goes in whole, as one frame.
    const std::uint32_t run = std::max(1u, std::min(n, (end - writePosition_) / bytesPerFrame));
    std::uint8_t* at = buffer + (writePosition_ - bufferStart_);
    if (stereo) crossMixBytes(frame, run, at, live);
    else monoBytes(frame, run, at, live);
    frame += run;
    n -= run;
    writePosition_ += run * bytesPerFrame;
    // The write position wraps to the ring's start.
    if (writePosition_ >= end) writePosition_ -= kBufferBytes;
  }
}

void SoundBlasterProDevice::kick() {
  pc::InterruptGuard guard(machine());
  // With nothing fetched since the last block, two fills try to catch up. If both bring nothing,
  // the underrun flag has the timer handler restart on a later tick.
  if (pendingFrames_ == 0) {
    ++fetch().underrunCount();
    fill();
    fill();
    if (pendingFrames_ == 0) {
      fetch().setUnderrunFlag(1);
      return;
    }
  }
  fetch().setUnderrunFlag(0);
  card_.applyPendingTimeConstant();
  // The fetched frames become the DSP's next block, and the two fills after it fetch ahead for the
  // block after that.
  card_.startBlock(pendingFrames_, true);
  pendingFrames_ = 0;
  fill();
  fill();
}

void SoundBlasterProDevice::interruptHandler(pc::Registers&) {
  pc::Machine& m = machine();
  // Reading the status and data ports acknowledges the DSP interrupt.
  m.in8(card_.ports().readStatus);
  m.in8(card_.ports().readData);
  watchdog_ = 0;
  // During stop, no block is started, and the acknowledgement and underrun flag end stop's wait
  // loop.
  if (stopRequest_) {
    stopAcknowledge_ = 1;
    fetch().setUnderrunFlag(1);
  } else {
    kick();
  }
  // Only IRQs 8 and up need an end of interrupt on the slave controller. With IRQ 7, only the
  // master gets one.
  if (SoundBlasterCard::kIrq >= 8) m.out8(kPicSlaveCommand, kEndOfInterrupt);
  m.out8(kPicMasterCommand, kEndOfInterrupt);
}

void SoundBlasterProDevice::timerInterrupt(pc::Registers& registers) {
  pc::Machine& m = machine();
  bool restart = false;
  // watchdog_ counts timer ticks since the last DSP interrupt, which resets it to 0.
  if (watchdog_ >= kWatchdogLimit) {
    // No block end for 20 ticks: the interrupt was lost. Acknowledge and go on.
    m.in8(card_.ports().readStatus);
    m.in8(card_.ports().readData);
    restart = true;
  } else if (fetch().underrunFlag() != 0) {
    timer().hookTimer();
    restart = true;
  }
  if (restart) {
    if (stopRequest_) {
      stopAcknowledge_ = 1;
      fetch().setUnderrunFlag(1);
    } else {
      fetch().setUnderrunFlag(0);
      kick();
      watchdog_ = 0;
    }
  }
  // The count stays put once it reaches kWatchdogStop.
  if (watchdog_ != kWatchdogStop) ++watchdog_;
  timer().acknowledgeOrChain(registers);

  // Once the timer is acknowledged, the tick procedure and fill run with interrupts enabled. They
  // are disabled again before returning.
  m.sti();
  if (stopRequest_) {
    stopAcknowledge_ = 1;
    fetch().setUnderrunFlag(1);
  } else {
    timer().runTickProcedure();
    // Fill runs only after kick has used up the frames fetched ahead.
    if (pendingFrames_ == 0) fill();
  }
  m.cli();
}

void SoundBlasterProDevice::stop() {
  pc::Machine& m = machine();
  if (vectorSaved_) {
    stopAcknowledge_ = 0;
    stopRequest_ = 1;
    // Interrupts are enabled for the wait so a handler can acknowledge, and the caller's flag is
    // restored afterwards.
    const bool wasEnabled = m.interruptsEnabled();
    m.sti();
    // If no handler answers within kStopWait, the vector is restored anyway.
    const pc::Ticks giveUp = m.now() + kStopWait;
    while (!stopAcknowledge_ && fetch().underrunFlag() == 0 && m.now() < giveUp) m.idle();
    m.setInterruptFlag(wasEnabled);
    soundblaster::installVector(m, SoundBlasterCard::kIrq, savedVector_);
    vectorSaved_ = false;
  }
  // The IRQ is masked whether or not a vector was installed.
  soundblaster::maskIrq(m, SoundBlasterCard::kIrq);
}

std::unique_ptr<OutputDevice> makeSoundBlasterProDevice(OutputServices& services) {
  return std::make_unique<SoundBlasterProDevice>(services);
}

}  // namespace brellix
