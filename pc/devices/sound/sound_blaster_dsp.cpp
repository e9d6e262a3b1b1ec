// Command processing, reset handshake and DMA playback of the Sound Blaster DSP.
#include "pc/devices/sound/sound_blaster_dsp.h"

#include <algorithm>

namespace pc {

namespace {

// Converts an unsigned 8-bit sample to a signed level on the 16-bit scale, with 128 as silence:
// 0x80 gives 0, 0xFF gives 32512 and 0x00 gives -32768.
std::int32_t unsignedByteLevel(std::uint16_t value) { return (static_cast<std::int32_t>(value & 0xFF) - 128) * 256; }
std::int32_t signedByteLevel(std::uint16_t value) { return static_cast<std::int8_t>(value & 0xFF) * 256; }
// A 16-bit sample is already on the level scale; the unsigned form below is centred by subtracting
// 32768, so 0 gives -32768.
std::int32_t signedWordLevel(std::uint16_t value) { return static_cast<std::int16_t>(value); }
std::int32_t unsignedWordLevel(std::uint16_t value) { return static_cast<std::int32_t>(value) - 32768; }

// DSP commands.
constexpr std::uint8_t kDirectOutput = 0x10;
constexpr std::uint8_t kSingleCycleOutput = 0x14;
constexpr std::uint8_t kAutoInitOutput = 0x1C;
constexpr std::uint8_t kDirectInput = 0x20;
constexpr std::uint8_t kTimeConstant = 0x40;
constexpr std::uint8_t kOutputRate = 0x41;
constexpr std::uint8_t kInputRate = 0x42;
constexpr std::uint8_t kContinueAutoInit8 = 0x45;
constexpr std::uint8_t kContinueAutoInit16 = 0x47;
constexpr std::uint8_t kBlockSize = 0x48;
constexpr std::uint8_t kSilence = 0x80;
constexpr std::uint8_t kHighSpeedAutoInit = 0x90;
constexpr std::uint8_t kHighSpeedSingleCycle = 0x91;
constexpr std::uint8_t kPause8 = 0xD0;
constexpr std::uint8_t kSpeakerOn = 0xD1;
constexpr std::uint8_t kSpeakerOff = 0xD3;
constexpr std::uint8_t kContinue8 = 0xD4;
constexpr std::uint8_t kPause16 = 0xD5;
constexpr std::uint8_t kContinue16 = 0xD6;
constexpr std::uint8_t kSpeakerStatus = 0xD8;
constexpr std::uint8_t kExitAutoInit16 = 0xD9;
constexpr std::uint8_t kExitAutoInit8 = 0xDA;
constexpr std::uint8_t kIdentify = 0xE0;
constexpr std::uint8_t kVersion = 0xE1;
constexpr std::uint8_t kWriteTest = 0xE4;
constexpr std::uint8_t kReadTest = 0xE8;
constexpr std::uint8_t kIrq8 = 0xF2;
constexpr std::uint8_t kIrq16 = 0xF3;

// DSP 4.x transfer commands 0xB0-0xCF: bit 3 input, bit 2 auto-initialise; mode byte bit 5
// stereo, bit 4 signed.
constexpr std::uint8_t kTransferInput = 0x08;
constexpr std::uint8_t kTransferAutoInit = 0x04;
constexpr std::uint8_t kModeStereo = 0x20;
constexpr std::uint8_t kModeSigned = 0x10;

// The byte the reset handshake puts in the answer queue once the reset time has passed.
constexpr std::uint8_t kResetAnswer = 0xAA;

}  // namespace

// Before DSP 4.x the speaker starts off and must be switched on by command. The block-end event
// only catches playback up to the current time, which finishes the block and raises the interrupt.
SoundBlasterDsp::SoundBlasterDsp(Machine& machine, SoundTimeline& timeline, DmaController& dma,
                                 const SoundBlasterMixer* mixer, DspConfig config, IrqLine irq)
    : machine_(machine),
      timeline_(timeline),
      dma_(dma),
      mixer_(mixer),
      config_(config),
      irq_(std::move(irq)),
      left_(timeline.addSource(SoundSourceOptions{"Sound Blaster DAC left", SoundRoute::left})),
      right_(timeline.addSource(SoundSourceOptions{"Sound Blaster DAC right", SoundRoute::right})),
      speakerOn_(config.version >= 0x0400),
      blockEndEvent_(machine.events(), [this] { produceUntil(machine_.now()); }) {
  // Registers with the timeline as a producer, so the timeline can pull the DAC levels up to any
  // time.
  timeline_.addProducer(*this);
  resetClaim_ = machine.ports().claim(static_cast<std::uint16_t>(config.base + kResetPort), 1, *this);
  // One claim of six ports covers offsets 0x0A to 0x0F: read data, write, read status and the
  // 16-bit acknowledge.
  dataClaim_ = machine.ports().claim(static_cast<std::uint16_t>(config.base + kReadDataPort), 6, *this);
}

SoundBlasterDsp::~SoundBlasterDsp() { timeline_.removeProducer(*this); }

// --- Ports

std::uint8_t SoundBlasterDsp::readPort(std::uint16_t port) {
  const Ticks now = machine_.now();
  // Catches playback up first, so pending interrupts, the transfer state and busy status are
  // current at the moment of the read.
  produceUntil(now);
  switch (port - config_.base) {
    case kReadDataPort:
      // The 0xAA answer is queued lazily, on the first read after its ready time, not by a timer.
      pollReset();
      if (!answers_.empty()) {
        lastAnswer_ = answers_.front();
        answers_.pop_front();
      }
      // With the queue empty the previous answer is read again; before any answer that is 0xFF.
      return lastAnswer_;
    case kReadStatusPort:
    case kAck16Port:
      pollReset();
      // The status port acknowledges the 8-bit interrupt; the extra port acknowledges the 16-bit
      // one only on a DSP 4.x.
      if (port - config_.base == kReadStatusPort) {
        irq8Pending_ = false;
      } else if (dsp4()) {
        irq16Pending_ = false;
      }
      // The shared line drops only when neither width has an interrupt pending.
      if (!irq8Pending_ && !irq16Pending_ && irq_.lower) irq_.lower();
      // Bit 7 set means an answer byte is waiting.
      return answers_.empty() ? 0x7F : 0xFF;
    case kWritePort: {
      // Bit 7 reads busy while reset is held, for the processing time after each accepted byte,
      // and for the whole of a high-speed transfer.
      const bool busy = resetHigh_ || now < busyUntil_ || highSpeed();
      return busy ? 0xFF : 0x7F;
    }
    default:
      return 0xFF;
  }
}

void SoundBlasterDsp::writePort(std::uint16_t port, std::uint8_t value) {
  const Ticks now = machine_.now();
  produceUntil(now);
  switch (port - config_.base) {
    case kResetPort:
      // A reset takes a 1 followed by a 0. A 0 without a preceding 1 does nothing, and repeated 1s
      // only keep reset held.
      if (value & 1) {
        resetHigh_ = true;
      } else if (resetHigh_) {
        resetHigh_ = false;
        resetDsp();
      }
      break;
    case kWritePort:
      // A high-speed transfer takes the DSP's full attention: it hears nothing until it ends.
      if (resetHigh_ || highSpeed()) break;
      busyUntil_ = now + kByteProcessing;
      command(value);
      break;
    default:
      break;
  }
}

void SoundBlasterDsp::pollReset() {
  if (resetReadyAt_ != kNever && machine_.now() >= resetReadyAt_) {
    answers_.push_back(kResetAnswer);
    resetReadyAt_ = kNever;
  }
}

// Stops any transfer, drops queued answers and half-parsed commands, and clears both interrupts.
// The time constant and the test register keep their values.
void SoundBlasterDsp::resetDsp() {
  const Ticks now = machine_.now();
  transfer_ = Transfer{};
  blockEndEvent_.cancel();
  answers_.clear();
  argumentsWanted_ = -1;
  argumentsHave_ = 0;
  speakerOn_ = dsp4();
  dacLeft_ = dacRight_ = 0;
  nextIsRight_ = false;
  rateHz_ = 0;
  blockSize_ = 0x7FF;
  irq8Pending_ = irq16Pending_ = false;
  if (irq_.lower) irq_.lower();
  updateOutputs(now);
  // Starts the reset-ready delay that pollReset checks before queuing 0xAA.
  resetReadyAt_ = now + kResetReady;
}

// --- Commands

int SoundBlasterDsp::argumentCount(std::uint8_t cmd) const {
  // Returns how many argument bytes follow a command byte. Unknown commands take none and run at
  // once. On a DSP 4.x, commands 0xB0-0xCF take three bytes: the mode byte and a little-endian
  // length.
  switch (cmd) {
    case kDirectOutput:
    case kTimeConstant:
    case kIdentify:
    case kWriteTest:
    case 0x38:  // MIDI byte
    case 0xE2:  // DMA identification
      return 1;
    case kSingleCycleOutput:
    case 0x16:
    case 0x17:
    case 0x24:
    case kBlockSize:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case kSilence:
      return 2;
    case kOutputRate:
    case kInputRate:
      // On older DSPs the rate commands take no arguments, and execute ignores them.
      return dsp4() ? 2 : 0;
    default:
      return (cmd >= 0xB0 && cmd <= 0xCF && dsp4()) ? 3 : 0;
  }
}

void SoundBlasterDsp::command(std::uint8_t value) {
  // A negative count means the byte starts a new command; otherwise it is stored as the next
  // argument.
  if (argumentsWanted_ < 0) {
    command_ = value;
    argumentsWanted_ = argumentCount(value);
    argumentsHave_ = 0;
  } else {
    arguments_[argumentsHave_++] = value;
  }
  // A command with no arguments runs as soon as its byte arrives. The count goes back to -1 before
  // execute, so execute can rely on the parser waiting for a command.
  if (argumentsHave_ >= argumentsWanted_) {
    argumentsWanted_ = -1;
    execute();
  }
}

void SoundBlasterDsp::execute() {
  const Ticks now = machine_.now();
  // The two-byte argument is little-endian: arguments 0xFF, 0x07 give 0x07FF.
  const std::uint16_t word = static_cast<std::uint16_t>(arguments_[0] | (arguments_[1] << 8));
  const bool highSpeedCapable = config_.version >= 0x0200;
  Transfer shape;
  // Older commands take stereo from the mixer switch; the DSP 4.x and silence branches clear this.
  shape.mixerStereo = true;

  switch (command_) {
    case kDirectOutput:
      // A direct output byte is dropped while a transfer owns the DAC.
      if (!transfer_.active) emit(now, unsignedByteLevel(arguments_[0]), false);
      break;
    case kSingleCycleOutput:
      // The length argument counts units minus one, so 0x07FF plays 2048 units.
      startTransfer(shape, word + 1u);
      break;
    case kAutoInitOutput:
      // Auto-initialise and high-speed output need version 2.00 or later and use the block size
      // set by command 0x48.
      if (!highSpeedCapable) break;
      shape.autoInit = true;
      startTransfer(shape, blockSize_ + 1u);
      break;
    case kHighSpeedAutoInit:
    case kHighSpeedSingleCycle:
      if (!highSpeedCapable) break;
      shape.autoInit = command_ == kHighSpeedAutoInit;
      shape.highSpeed = true;
      startTransfer(shape, blockSize_ + 1u);
      break;
    case kSilence:
      shape.mixerStereo = false;
      shape.silence = true;
      startTransfer(shape, word + 1u);
      break;
    case kBlockSize:
      blockSize_ = word;
      break;
    case kTimeConstant:
      // Rebases the clock first, so units already due keep the old rate and only later units take
      // the new one.
      rebaseClock(now);
      timeConstant_ = arguments_[0];
      rateHz_ = 0;
      setUnitClock(transfer_);
      break;
    case kOutputRate:
      if (!dsp4()) break;
      rebaseClock(now);
      // The rate is big-endian: 0xAC, 0x44 give 44100 Hz. A zero rate becomes 1 so the unit clock
      // never divides by zero.
      rateHz_ = std::max(1u, (static_cast<std::uint32_t>(arguments_[0]) << 8) | arguments_[1]);
      setUnitClock(transfer_);
      break;
    case kContinueAutoInit8:
    case kContinueAutoInit16:
      // Acts only when the command's width (8- or 16-bit) matches the running transfer's width.
      if (dsp4() && transfer_.words == (command_ == kContinueAutoInit16)) transfer_.exitAfterBlock = false;
      break;
    case kExitAutoInit8:
    case kExitAutoInit16:
      if (transfer_.words == (command_ == kExitAutoInit16)) transfer_.exitAfterBlock = true;
      break;
    case kPause8:
    case kPause16:
      if (transfer_.active && transfer_.words == (command_ == kPause16)) transfer_.paused = true;
      break;
    case kContinue8:
    case kContinue16:
      if (transfer_.active && transfer_.paused && transfer_.words == (command_ == kContinue16)) {
        transfer_.paused = false;
        // The clock restarts from now, so the time spent paused is not played as a burst of
        // overdue units.
        rebaseClock(now);
      }
      break;
    case kSpeakerOn:
    case kSpeakerOff:
      // On a DSP 4.x the speaker cannot be switched off.
      speakerOn_ = command_ == kSpeakerOn || dsp4();
      updateOutputs(now);
      break;
    case kSpeakerStatus:
      answer(speakerOn_ ? 0xFF : 0x00);
      break;
    case kDirectInput:
      answer(0x80);  // nothing is connected to the input: the level of silence
      break;
    case kIdentify:
      answer(static_cast<std::uint8_t>(~arguments_[0]));
      break;
    case kVersion:
      answer(static_cast<std::uint8_t>(config_.version >> 8));
      answer(static_cast<std::uint8_t>(config_.version & 0xFF));
      break;
    case kWriteTest:
      testRegister_ = arguments_[0];
      break;
    case kReadTest:
      answer(testRegister_);
      break;
    case kIrq8:
      raiseIrq(false);
      break;
    case kIrq16:
      if (dsp4()) raiseIrq(true);
      break;
    default:
      // Input transfers (bit 3 set) are ignored, as are these commands on older DSPs.
      if (command_ >= 0xB0 && command_ <= 0xCF && dsp4() && (command_ & kTransferInput) == 0) {
        shape.mixerStereo = false;
        // 0xB0-0xBF move 16-bit words and 0xC0-0xCF move bytes.
        shape.words = command_ < 0xC0;
        shape.autoInit = (command_ & kTransferAutoInit) != 0;
        shape.stereo = (arguments_[0] & kModeStereo) != 0;
        shape.signedData = (arguments_[0] & kModeSigned) != 0;
        startTransfer(shape, (arguments_[1] | (arguments_[2] << 8)) + 1u);
      }
      break;
  }
  // Any command may start, stop, pause or change the rate of a transfer, so the block-end event is
  // re-aimed after each one.
  scheduleBlockEnd();
}

// --- Transfers

void SoundBlasterDsp::setUnitClock(Transfer& t) const {
  // In stereo each side's sample is its own unit, so the unit rate doubles. For example, time
  // constant 0xA5 gives 91/1,000,000 s per unit in mono and 91/2,000,000 s in stereo.
  const std::uint64_t channels = t.stereo ? 2 : 1;
  if (rateHz_ != 0) {
    t.unitNumerator = 1;
    t.unitDenominator = std::uint64_t{rateHz_} * channels;
  } else {
    // The time constant gives 1,000,000 / (256 - tc) units per second; on a DSP 4.x a stereo
    // transfer takes it as the frame rate.
    t.unitNumerator = 256u - timeConstant_;
    t.unitDenominator = 1'000'000u * channels;
  }
}

Ticks SoundBlasterDsp::unitTime(const Transfer& t, std::uint64_t index) const {
  // Splits index * unitSeconds into whole seconds and a remainder, so only the remainder is
  // multiplied by the tick rate; this keeps the products in range. The result is exactly clockBase
  // + floor(index * numerator * kTicksPerSecond / denominator).
  const std::uint64_t scaled = index * t.unitNumerator;
  const std::uint64_t whole = scaled / t.unitDenominator;
  const std::uint64_t part = scaled % t.unitDenominator;
  return t.clockBase + static_cast<Ticks>(whole) * kTicksPerSecond +
         static_cast<Ticks>(part) * kTicksPerSecond / static_cast<Ticks>(t.unitDenominator);
}

void SoundBlasterDsp::rebaseClock(Ticks at) {
  Transfer& t = transfer_;
  if (!t.active) return;
  // The next unit's time becomes the new base, unless that time has already passed, in which case
  // now is used.
  t.clockBase = std::max(unitTime(t, t.clockIndex), at);
  t.clockIndex = 0;
  // If the block's data is all moved and only its end is awaited, that end moves with the clock.
  if (t.remaining == 0 && t.blockEnd < t.clockBase) t.blockEnd = t.clockBase;
}

void SoundBlasterDsp::startTransfer(const Transfer& shape, std::uint32_t units) {
  // Copies the command's shape, so flags such as pause and exit-after-block start cleared.
  transfer_ = shape;
  transfer_.active = true;
  transfer_.blockUnits = units;
  transfer_.remaining = units;
  transfer_.clockBase = machine_.now();
  transfer_.clockIndex = 0;
  setUnitClock(transfer_);
  // Alternating data always starts on the left side.
  nextIsRight_ = false;
}

std::uint64_t SoundBlasterDsp::unitsDue(const Transfer& t, Ticks until) const {
  // Estimate the last unit that is due, then settle it on the exact clock.
  const double unitTicks = static_cast<double>(t.unitNumerator) * static_cast<double>(kTicksPerSecond) / static_cast<double>(t.unitDenominator);
  // The floating-point guess only saves steps. The two loops settle it with the exact integer
  // clock, and the result is never more than what the block has left.
  auto last = static_cast<std::uint64_t>(std::max(0.0, static_cast<double>(until - t.clockBase) / unitTicks));
  if (last < t.clockIndex) last = t.clockIndex;
  while (unitTime(t, last + 1) <= until) ++last;
  while (last > t.clockIndex && unitTime(t, last) > until) --last;
  // For example, with units at 0, 91, 182 µs, clockIndex 0 and until 100 µs, last settles on 1 and
  // 2 units are due.
  return std::min<std::uint64_t>(last - t.clockIndex + 1, t.remaining);
}

void SoundBlasterDsp::produceUntil(Ticks until) {
  Transfer& t = transfer_;
  while (t.active && !t.paused) {
    if (t.remaining == 0) {
      // Once the block's data is out, the block ends only when its last unit has played; until
      // then the event waits.
      if (t.blockEnd > until) break;
      finishBlock();
      continue;
    }
    if (unitTime(t, t.clockIndex) > until) break;
    const std::uint64_t due = unitsDue(t, until);
    // Words and silence go one unit per pass; bytes go in batches of all due units.
    const std::uint64_t moved = t.words || t.silence ? produceUnit(t) : produceBytes(t, due);
    if (moved == 0) {
      // The channel does not serve the request: the DSP waits for it.
      t.clockBase = until;
      t.clockIndex = 0;
      break;
    }
    // blockEnd is the slot after the last unit, which is when that unit has finished playing.
    if (t.remaining == 0) t.blockEnd = unitTime(t, t.clockIndex);
  }
  // Re-aims the event at the new block end, or cancels it when the transfer has stopped or is
  // paused.
  scheduleBlockEnd();
}

std::uint64_t SoundBlasterDsp::produceUnit(Transfer& t) {
  const Ticks at = unitTime(t, t.clockIndex);
  std::int32_t level = 0;
  if (!t.silence) {
    // Silence reads nothing from DMA and only keeps time; a refused read returns 0 so the caller
    // stalls.
    auto unit = dma_.readFromMemory(t.words ? config_.dma16 : config_.dma8);
    if (!unit) return 0;
    if (t.words) {
      level = t.signedData ? signedWordLevel(unit->value) : unsignedWordLevel(unit->value);
    } else {
      level = t.signedData ? signedByteLevel(unit->value) : unsignedByteLevel(unit->value);
    }
  }
  emit(at, level, t.stereo || (t.mixerStereo && stereoByMixer()));
  ++t.clockIndex;
  --t.remaining;
  return 1;
}

std::uint64_t SoundBlasterDsp::produceBytes(Transfer& t, std::uint64_t due) {
  std::uint8_t bytes[512];
  // At most 512 bytes move per call; produceUntil loops for the rest.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(due, sizeof bytes));
  const std::size_t moved = dma_.readBytes(config_.dma8, std::span<std::uint8_t>(bytes, wanted));
  if (moved == 0) return 0;
  // Unit times step by the clock's whole ticks, carrying the remainder exactly.
  const std::uint64_t scaled = t.unitNumerator * static_cast<std::uint64_t>(kTicksPerSecond);
  const Ticks step = static_cast<Ticks>(scaled / t.unitDenominator);
  const std::uint64_t stepRemainder = scaled % t.unitDenominator;
  // The remainder that unitTime would have at clockIndex, so stepping matches unitTime exactly:
  // floor(index * scaled / denominator).
  std::uint64_t remainder = (t.clockIndex % t.unitDenominator) * stepRemainder % t.unitDenominator;
  Ticks at = unitTime(t, t.clockIndex);
  const bool alternate = t.stereo || (t.mixerStereo && stereoByMixer());
  // Signed or unsigned (128 = silence) data alike: the byte as a signed level.
  const std::uint8_t flip = t.signedData ? 0x00 : 0x80;
  // XOR with 0x80 turns unsigned data into the signed form, so both encodings share one
  // conversion.
  auto levelOf = [flip](std::uint8_t byte) { return static_cast<std::int8_t>(byte ^ flip) * 256; };
  auto advance = [&] {
    at += step;
    remainder += stepRemainder;
    if (remainder >= t.unitDenominator) {
      remainder -= t.unitDenominator;
      ++at;
    }
  };
  // A single byte, or a span the timeline will not take as a run, is emitted byte by byte.
  if (moved == 1 || !SoundTimeline::canReportAsRun(step + 1, static_cast<Ticks>(moved) * (step + 1))) {
    for (std::size_t i = 0; i < moved; ++i) {
      emit(at, levelOf(bytes[i]), alternate);
      advance();
    }
  } else {
    // The first byte goes out as usual; the others go into the tracks as runs of levels on the
    // unit clock (one run a side in stereo) and are reported to the timeline as one run.
    emit(at, levelOf(bytes[0]), alternate);
    // Unit index of bytes[1]; bytes[0] was already emitted on its own.
    const std::uint64_t first = t.clockIndex + 1;
    const std::size_t rest = moved - 1;
    const bool audible = speakerOn_ || dsp4();
    // A run of every `stride`-th unit from unit `from` on, `count` of them, its levels taken
    // from every `stride`-th byte from byte `from - t.clockIndex` on.
    auto writeRun = [&](LevelTrack& track, std::uint64_t from, std::uint64_t stride, std::size_t count) {
      std::int16_t levels[sizeof bytes];
      const std::uint8_t* data = bytes + (from - t.clockIndex);
      for (std::size_t i = 0; i < count; ++i) levels[i] = static_cast<std::int16_t>(levelOf(data[i * stride]));
      // The last sample that changes the level, as set() would see it.
      std::size_t changed = count;
      // Scans back for the last sample whose level differs from the one before it (for sample 0,
      // from the track's current level); the run reports that time as its last change.
      for (std::size_t i = count; i-- > 0;) {
        if (levels[i] != (i == 0 ? track.last() : levels[i - 1])) {
          changed = i;
          break;
        }
      }
      SampleRun run;
      run.first = unitTime(t, from);
      run.step = static_cast<Ticks>(stride * scaled / t.unitDenominator);
      run.stepRemainder = stride * scaled % t.unitDenominator;
      run.denominator = t.unitDenominator;
      // The phase of unit `from` on the clock, computed the same way as for clockIndex above.
      run.remainder = (from % t.unitDenominator) * stepRemainder % t.unitDenominator;
      const Ticks lastChange = changed < count ? unitTime(t, from + stride * changed) : SoundTimeline::kNoChange;
      track.setRun(run, levels, static_cast<std::uint32_t>(count), lastChange);
      return lastChange;
    };
    LevelTrack& leftTrack = timeline_.sources()[left_].level;
    LevelTrack& rightTrack = timeline_.sources()[right_].level;
    Ticks lastChange = SoundTimeline::kNoChange;
    if (alternate) {
      // Bytes alternate between the sides: each side takes every second one.
      const bool firstRight = nextIsRight_;
      // For example, with rest = 5 the side that takes bytes 1, 3, 5 gets 3 samples and the other
      // side gets bytes 2, 4.
      const std::size_t firstCount = (rest + 1) / 2;
      const std::size_t secondCount = rest / 2;
      if (audible) {
        lastChange = std::max(writeRun(firstRight ? rightTrack : leftTrack, first, 2, firstCount),
                              writeRun(firstRight ? leftTrack : rightTrack, first + 1, 2, secondCount));
      }
      // The DAC latches keep the last byte of each side.
      std::int32_t& firstDac = firstRight ? dacRight_ : dacLeft_;
      std::int32_t& secondDac = firstRight ? dacLeft_ : dacRight_;
      // The last byte of each side: byte 5 and byte 4 in the example above.
      if (firstCount > 0) firstDac = levelOf(bytes[1 + 2 * (firstCount - 1)]);
      if (secondCount > 0) secondDac = levelOf(bytes[2 + 2 * (secondCount - 1)]);
      // emit already toggled the side for bytes[0]; an odd number of further bytes flips it once
      // more.
      if (rest % 2 == 1) nextIsRight_ = !firstRight;
    } else {
      if (audible) lastChange = std::max(writeRun(leftTrack, first, 1, rest), writeRun(rightTrack, first, 1, rest));
      // In mono both latches take the last byte moved.
      dacLeft_ = dacRight_ = levelOf(bytes[moved - 1]);
    }
    // Tells the timeline about the whole span from the second byte to the last byte as one run.
    timeline_.noteRun(unitTime(t, first), unitTime(t, t.clockIndex + moved - 1), lastChange);
  }
  t.clockIndex += moved;
  t.remaining -= static_cast<std::uint32_t>(moved);
  return moved;
}

void SoundBlasterDsp::finishBlock() {
  Transfer& t = transfer_;
  const bool words = t.words;
  // An auto-initialise block reloads its count and keeps its clock running. Otherwise, or when an
  // exit was requested, the transfer stops. The interrupt is raised in both cases.
  if (t.autoInit && !t.exitAfterBlock) {
    t.remaining = t.blockUnits;
  } else {
    t.active = false;
  }
  // An exit request only ends the block that is playing.
  t.exitAfterBlock = false;
  raiseIrq(words);
}

void SoundBlasterDsp::scheduleBlockEnd() {
  const Transfer& t = transfer_;
  if (!t.active || t.paused) {
    blockEndEvent_.cancel();
    return;
  }
  // The end is the slot after the last remaining unit; when all units are out, it is the recorded
  // blockEnd.
  const Ticks at = t.remaining > 0 ? unitTime(t, t.clockIndex + t.remaining) : t.blockEnd;
  // The event is left alone if it is already set for that time.
  if (!blockEndEvent_.pending() || blockEndEvent_.when() != at) blockEndEvent_.scheduleAt(at);
}

void SoundBlasterDsp::raiseIrq(bool sixteenBit) {
  (sixteenBit ? irq16Pending_ : irq8Pending_) = true;
  if (irq_.raise) irq_.raise();
}

// --- Output stage

void SoundBlasterDsp::emit(Ticks when, std::int32_t level, bool alternate) {
  timeline_.noteFeed(when);
  const bool audible = speakerOn_ || dsp4();
  if (alternate) {
    // In alternating mode each emitted sample updates only one side's latch and track, then
    // switches to the other side.
    const bool right = nextIsRight_;
    nextIsRight_ = !nextIsRight_;
    (right ? dacRight_ : dacLeft_) = level;
    // A muted older DSP still latches the level, so switching the speaker on later plays it
    // through updateOutputs.
    if (audible) timeline_.setLevel(right ? right_ : left_, when, level);
  } else {
    dacLeft_ = dacRight_ = level;
    updateOutputs(when);
  }
}

void SoundBlasterDsp::updateOutputs(Ticks when) {
  // Before DSP 4.x the speaker switch mutes the DAC's amplifier.
  const bool audible = speakerOn_ || dsp4();
  // Both sides are written from their latches, so a mono sample, a speaker switch or a reset sets
  // both tracks at once.
  timeline_.setLevel(left_, when, audible ? dacLeft_ : 0);
  timeline_.setLevel(right_, when, audible ? dacRight_ : 0);
}

}  // namespace pc
