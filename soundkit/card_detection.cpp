// Card families, DSP version rule and the IRQ and DMA probes.
#include "soundkit/card_detection.h"

#include <cstring>

#include "soundkit/dma_channel.h"
#include "soundkit/dsp_port.h"
#include "soundkit/sound_kit.h"

namespace soundkit {

namespace {

constexpr std::uint16_t kPicMaster = 0x20;
constexpr std::uint16_t kPicSlave = 0xA0;
constexpr std::uint8_t kReadRequestRegister = 0x0A;  // OCW3: the even port reads the IRR
constexpr int kIrqPolls = 500;
constexpr int kDmaPolls = 3000;
constexpr std::uint8_t kProbeTimeConstant = 0xD3;  // about 23 kHz: two bytes take ~90 us

constexpr std::uint16_t kMinimumProVersion = 0x0300;
constexpr std::uint16_t kMinimumSixteenBitVersion = 0x0400;
constexpr std::uint16_t kFirstHighSpeedVersion = 0x0201;

// The Pro Audio Spectrum driver (MVSOUND.SYS) answers int 2Fh AX=BC00h with BX^CX^DX = "MV".
constexpr std::uint16_t kPasSignature = 0x4D56;
constexpr std::uint16_t kAriaPorts[] = {0x290, 0x280, 0x2A0, 0x2B0};

// The slave's line 9 is the AT's IRQ 2.
int picLine(std::uint8_t irq) { return irq == 2 ? 9 : irq; }

struct RequestBits {
  std::uint8_t master = 0;
  std::uint8_t slave = 0;
};

RequestBits readRequests(pc::Machine& machine) {
  machine.out8(kPicMaster, kReadRequestRegister);
  machine.out8(kPicSlave, kReadRequestRegister);
  return RequestBits{machine.in8(kPicMaster), machine.in8(kPicSlave)};
}

bool requested(const RequestBits& bits, std::uint8_t irq) {
  const int line = picLine(irq);
  return line >= 8 ? (bits.slave >> (line - 8)) & 1 : (bits.master >> line) & 1;
}

// Masks the candidate lines for the probe's duration so that no handler runs for them; the
// masks go back as they were.
class CandidateMask {
 public:
  CandidateMask(pc::Machine& machine, std::uint8_t onlyIrq = 0xFF) : machine_(machine) {
    master_ = machine.in8(kPicMaster + 1);
    slave_ = machine.in8(kPicSlave + 1);
    std::uint8_t master = master_, slave = slave_;
    for (std::uint8_t irq : kIrqCandidates) {
      if (onlyIrq != 0xFF && irq != onlyIrq) continue;
      const int line = picLine(irq);
      if (line >= 8) slave |= static_cast<std::uint8_t>(1u << (line - 8));
      else master |= static_cast<std::uint8_t>(1u << line);
    }
    machine.out8(kPicMaster + 1, master);
    machine.out8(kPicSlave + 1, slave);
  }
  ~CandidateMask() {
    machine_.out8(kPicMaster + 1, master_);
    machine_.out8(kPicSlave + 1, slave_);
  }
  CandidateMask(const CandidateMask&) = delete;
  CandidateMask& operator=(const CandidateMask&) = delete;

 private:
  pc::Machine& machine_;
  std::uint8_t master_ = 0;
  std::uint8_t slave_ = 0;
};

struct FoundDsp {
  std::uint16_t base = 0;
  std::uint16_t version = 0;
};

std::optional<FoundDsp> findDsp(pc::Machine& machine) {
  for (std::uint16_t base : kCardPorts) {
    DspPort dsp(machine, base);
    if (!dsp.reset()) continue;
    if (auto version = dsp.version()) return FoundDsp{base, *version};
  }
  return std::nullopt;
}

bool proAudioSpectrumPresent(pc::Machine& machine) {
  pc::Registers r;
  r.ax = 0xBC00;
  r.bx = 0x3F3F;
  r.cx = 0;
  r.dx = 0;
  machine.interrupt(0x2F, r);
  return (r.bx ^ r.cx ^ r.dx) == kPasSignature;
}

bool ariaPresent(pc::Machine& machine) {
  // An Aria's status port reads with its busy and reserved bits low; an empty port reads 0xFF.
  for (std::uint16_t base : kAriaPorts)
    if ((machine.in8(static_cast<std::uint16_t>(base + 2)) & 0xF0) == 0) return true;
  return false;
}

void setName(CardRecord& card, const char* name) {
  std::memset(card.name, 0, sizeof card.name);
  std::strncpy(card.name, name, sizeof card.name);
}

// Everything about a Sound Blaster family card once its DSP has answered.
std::int16_t fillSoundBlaster(pc::Machine& machine, CardRecord& card, std::uint8_t id, const FoundDsp& found, bool mono) {
  DspPort dsp(machine, found.base);
  const bool mixer = dsp.mixerPresent();
  const auto irq = probeIrq(machine, found.base);
  if (!irq) return result::kDriverFailed;
  auto channel = probeDmaChannel(machine, found.base, *irq);
  if (!channel) return result::kDriverFailed;
  // The 16-bit card plays 16-bit samples on its word channel when it has one.
  std::optional<std::uint8_t> wordChannel;
  if (id == card::kSoundBlaster16Asp) wordChannel = probeWordDmaChannel(machine, found.base, *irq);
  dsp.reset();

  card = CardRecord{};
  card.id = id;
  card.version = found.version;
  card.ioPort = found.base;
  card.irq = *irq;
  card.dmaChannel = wordChannel ? *wordChannel : *channel;
  card.mixer = mixer ? 1 : 0;
  card.sampleBytes = wordChannel ? 2 : 1;
  switch (id) {
    case card::kSoundBlaster16Asp:
      setName(card, "Sound Blaster 16");
      card.lowestRateHz = 5000;
      card.highestRateHz = 44100;
      card.stereo = mono ? 0 : 1;
      break;
    case card::kSoundBlasterPro:
      setName(card, "Sound Blaster Pro");
      card.lowestRateHz = 4000;
      card.stereo = mono ? 0 : 1;
      card.highestRateHz = card.stereo ? 22050 : 44100;
      break;
    default:
      setName(card, "Sound Blaster");
      card.lowestRateHz = 4000;
      card.highestRateHz = found.version >= kFirstHighSpeedVersion ? 44100 : 22222;
      card.stereo = 0;
      break;
  }
  return result::kOk;
}

// Which Sound Blaster the DSP at hand is, by the version rule and the mixer chip.
bool qualifies(pc::Machine& machine, std::uint8_t id, const FoundDsp& found) {
  switch (id) {
    case card::kSoundBlaster16Asp:
      return found.version >= kMinimumSixteenBitVersion;
    case card::kSoundBlasterPro:
      return found.version >= kMinimumProVersion && DspPort(machine, found.base).mixerPresent();
    case card::kSoundBlaster:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::uint8_t> probeIrq(pc::Machine& machine, std::uint16_t base) {
  DspPort dsp(machine, base);
  CandidateMask mask(machine);
  const RequestBits before = readRequests(machine);
  if (!dsp.write(DspPort::kRaiseIrq)) return std::nullopt;
  std::optional<std::uint8_t> found;
  for (int i = 0; i < kIrqPolls && !found; ++i) {
    const RequestBits now = readRequests(machine);
    for (std::uint8_t irq : kIrqCandidates)
      if (requested(now, irq) && !requested(before, irq)) found = irq;
  }
  dsp.acknowledgeInterrupt();
  return found;
}

namespace {

// Sends a two-sample block on each candidate channel in turn; the channel that feeds it is the
// one after which the card raises its interrupt.
template <class Candidates, class StartBlock>
std::optional<std::uint8_t> probeChannels(pc::Machine& machine, std::uint16_t base, std::uint8_t irq, const Candidates& candidates,
                                          std::uint32_t blockBytes, std::uint8_t silence, StartBlock&& startBlock) {
  DmaBuffer buffer(machine);
  if (!buffer.allocate(16)) return std::nullopt;
  buffer.fill(silence);
  DspPort dsp(machine, base);
  CandidateMask mask(machine, irq);
  for (std::uint8_t channel : candidates) {
    if (!dsp.reset()) return std::nullopt;
    const RequestBits before = readRequests(machine);
    programDmaChannel(machine, channel, dma::kModeSingleRead, buffer.linear(), blockBytes);
    startBlock(dsp);
    bool fired = false;
    for (int i = 0; i < kDmaPolls && !fired; ++i) fired = requested(readRequests(machine), irq) && !requested(before, irq);
    maskDmaChannel(machine, channel);
    dsp.acknowledgeInterrupt();
    dsp.acknowledgeInterrupt16();
    if (fired) {
      dsp.reset();
      return channel;
    }
  }
  dsp.reset();
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> probeDmaChannel(pc::Machine& machine, std::uint16_t base, std::uint8_t irq) {
  return probeChannels(machine, base, irq, kDmaCandidates, 2, 0x80, [](DspPort& dsp) {
    dsp.write(DspPort::kTimeConstant);
    dsp.write(kProbeTimeConstant);
    dsp.write(DspPort::kSingleCycleOutput);
    dsp.write(1);  // two bytes
    dsp.write(0);
  });
}

std::optional<std::uint8_t> probeWordDmaChannel(pc::Machine& machine, std::uint16_t base, std::uint8_t irq) {
  return probeChannels(machine, base, irq, kWordDmaCandidates, 4, 0x00, [](DspPort& dsp) {
    dsp.write(DspPort::kOutputRate);
    dsp.write(0x56);  // 22050 Hz
    dsp.write(0x22);
    dsp.write(DspPort::kSingleCycle16Dsp4);
    dsp.write(DspPort::kDsp4MonoSigned);
    dsp.write(1);  // two samples
    dsp.write(0);
  });
}

std::int16_t detectCard(pc::Machine& machine, CardRecord& card, bool detect, bool mono) {
  const std::uint8_t wanted = card.id;
  auto soundBlaster = [&](std::uint8_t id) -> std::optional<std::int16_t> {
    const auto found = findDsp(machine);
    if (!found || !qualifies(machine, id, *found)) return std::nullopt;
    return fillSoundBlaster(machine, card, id, *found, mono);
  };
  if (!detect) {
    switch (wanted) {
      case card::kSoundBlaster:
      case card::kSoundBlasterPro:
      case card::kSoundBlaster16Asp:
        if (auto r = soundBlaster(wanted)) return *r;
        return result::kNoCard;
      case card::kProAudioSpectrum:
      case card::kProAudioSpectrumPlus:
      case card::kProAudioSpectrum16:
        return proAudioSpectrumPresent(machine) ? result::kDriverFailed : result::kNoCard;
      case card::kAria:
        return ariaPresent(machine) ? result::kDriverFailed : result::kNoCard;
      default:
        return result::kNoCard;
    }
  }
  // The Pro Audio Spectrum family and the Aria need drivers of their own, which this kit does
  // not carry: found, they end the search with a driver failure.
  if (proAudioSpectrumPresent(machine)) return result::kDriverFailed;
  if (auto r = soundBlaster(card::kSoundBlaster16Asp)) return *r;
  if (ariaPresent(machine)) return result::kDriverFailed;
  if (auto r = soundBlaster(card::kSoundBlasterPro)) return *r;
  if (auto r = soundBlaster(card::kSoundBlaster)) return *r;
  return result::kNoCard;
}

}  // namespace soundkit
