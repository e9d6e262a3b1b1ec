// The run-time library's own handlers: a division fault and Ctrl-Break are noted and ignored,
// Ctrl-C lets the interrupted DOS call go on (the player stops on Esc only), and a critical
// error fails the DOS call instead of asking the user.
#include "sorvante/runtime_vectors.h"

namespace sorvante {

namespace {
constexpr std::uint8_t kFailCall = 3;
}

RuntimeVectors::RuntimeVectors(pc::Machine& machine) : machine_(machine) {
  for (std::size_t i = 0; i < kVectors.size(); ++i) {
    previous_[i] = machine.vector(kVectors[i]);
    own_[i] = machine.registerHandler(kVectors[i] == 0x24 ? pc::InterruptHandler([](pc::Registers& r) { r.setAl(kFailCall); })
                                                          : pc::InterruptHandler([](pc::Registers&) {}));
  }
  takeOver();
}

RuntimeVectors::~RuntimeVectors() {
  handBack();
  for (pc::FarPtr address : own_) machine_.releaseHandler(address);
}

void RuntimeVectors::handBack() {
  if (!taken_) return;
  for (std::size_t i = 0; i < kVectors.size(); ++i) machine_.setVector(kVectors[i], previous_[i]);
  taken_ = false;
}

void RuntimeVectors::takeOver() {
  if (taken_) return;
  for (std::size_t i = 0; i < kVectors.size(); ++i) {
    previous_[i] = machine_.vector(kVectors[i]);
    machine_.setVector(kVectors[i], own_[i]);
  }
  taken_ = true;
}

}  // namespace sorvante
