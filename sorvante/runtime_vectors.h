// The interrupt vectors the program's run-time library takes over at start (divide error,
// Ctrl-Break, Ctrl-C, critical error) and hands back around a shell, as a DOS run-time's
// vector swap does. Only these move: the sound kit's timer and card interrupts stay where the
// kit put them, so the music plays on while the shell runs.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace sorvante {

class RuntimeVectors {
 public:
  explicit RuntimeVectors(pc::Machine& machine);
  ~RuntimeVectors();
  RuntimeVectors(const RuntimeVectors&) = delete;
  RuntimeVectors& operator=(const RuntimeVectors&) = delete;

  // Gives the vectors to their previous owners / takes them over again.
  void handBack();
  void takeOver();

  static constexpr std::array<std::uint8_t, 4> kVectors = {0x00, 0x1B, 0x23, 0x24};

 private:
  pc::Machine& machine_;
  std::array<pc::FarPtr, kVectors.size()> previous_{};
  std::array<pc::FarPtr, kVectors.size()> own_{};
  bool taken_ = false;
};

}  // namespace sorvante
