// A standard PC with DOS and a sound card chosen by the test, for running the kit on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/bios_calls.h"
#include "pc/devices/pit.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/standard_pc.h"

namespace soundkit::testing {

struct CardSettings {
  pc::SoundCardKind kind = pc::SoundCardKind::soundBlasterPro;
  std::uint16_t base = 0x220;
  std::uint8_t irq = 7;
  std::uint8_t dma = 1;
  std::uint16_t dspVersion = 0;
};

inline pc::Settings kitSettings(const CardSettings& card) {
  pc::Settings settings;
  settings.clock = pc::ClockMode::fast;
  settings.sound = "none";
  settings.soundCard = card.kind;
  settings.soundBlasterBase = card.base;
  settings.soundBlasterIrq = card.irq;
  settings.soundBlasterDma = card.dma;
  settings.dspVersion = card.dspVersion;
  return settings;
}

// A program whose body the test gives.
class BodyProgram final : public pc::Program {
 public:
  using Body = std::function<int(pc::Machine&)>;
  explicit BodyProgram(Body body) : body_(std::move(body)) {}
  int run(pc::Machine& machine, const std::vector<std::string>&) override { return body_(machine); }

 private:
  Body body_;
};

struct KitMachine {
  explicit KitMachine(const CardSettings& card = {}) : machine(kitSettings(card)) {
    pc::installStandardPc(machine);
    dos = &pc::installDos(machine);
  }
  // Runs `body` as a DOS program (its own PSP, its memory freed at its end).
  int runProgram(const std::string& name, BodyProgram::Body body) {
    pc::programRegistry(machine).add(name, [body] { return std::make_unique<BodyProgram>(body); });
    return dos->execute(name, {name}).exitCode;
  }
  double seconds() const { return static_cast<double>(machine.now()) / static_cast<double>(pc::kTicksPerSecond); }
  std::uint32_t timerDivisor() { return machine.find<pc::Pit>()->reload(0); }

  pc::Machine machine;
  pc::DosKernel* dos = nullptr;
};

}  // namespace soundkit::testing
