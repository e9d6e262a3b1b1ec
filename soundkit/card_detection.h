// Finding the sound card by probing, as a DOS program does on a PC: the Pro Audio Spectrum
// driver's multiplex answer, the Aria's status port, and the Sound Blaster family's DSP at
// 0x220 and 0x240 (reset handshake, version, mixer chip), then the card's IRQ through the DSP's
// interrupt command and the interrupt controller's request register, and its DMA channel
// through a two-byte transfer on each candidate channel.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine.h"
#include "soundkit/card_record.h"

namespace soundkit {

inline constexpr std::uint16_t kCardPorts[] = {0x220, 0x240};
inline constexpr std::uint8_t kIrqCandidates[] = {5, 7, 2, 10, 3};
inline constexpr std::uint8_t kDmaCandidates[] = {1, 0, 3};
inline constexpr std::uint8_t kWordDmaCandidates[] = {5, 6, 7};

// Fills `card` for the first card found: with `detect`, the families in the order Pro Audio
// Spectrum, Sound Blaster 16, Aria, Sound Blaster Pro, Sound Blaster; otherwise only the one
// `card.id` names. `mono` asks for mono output on a stereo card. Returns a result:: code.
std::int16_t detectCard(pc::Machine& machine, CardRecord& card, bool detect, bool mono);

// The IRQ the DSP at `base` raises (2 is reported for the line the slave controller sees as 9).
std::optional<std::uint8_t> probeIrq(pc::Machine& machine, std::uint16_t base);
// The byte DMA channel the DSP at `base` reads from, found with its IRQ line masked.
std::optional<std::uint8_t> probeDmaChannel(pc::Machine& machine, std::uint16_t base, std::uint8_t irq);
// The word DMA channel a DSP 4.x reads 16-bit samples from, found the same way.
std::optional<std::uint8_t> probeWordDmaChannel(pc::Machine& machine, std::uint16_t base, std::uint8_t irq);

}  // namespace soundkit
