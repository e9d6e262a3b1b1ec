// A general pop-up unit for a resident program: installs behind the multiplex interrupt,
// watches a hot key from the keyboard interrupt and runs a pop-up procedure from the timer or
// the DOS idle interrupt once the moment is safe, with the DOS state and the screen of the
// program underneath saved around it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/dos_calls.h"
#include "pc/machine.h"

namespace pellorin {

struct InstallParameters {
  std::function<void()> popUp;
  std::uint8_t multiplexNumber = 0;  // the AH value of int 2Fh served; at least 0xC0
  std::uint8_t hotScanCode = 0;      // 0: any key
  std::uint8_t hotShiftState = 0;    // required low four bits of the BIOS shift flags
  std::function<void()> installedMessage;
};

enum class InstallResult : std::uint8_t {
  installed = 0,
  multiplexTooLow = 1,
  dosTooOld = 2,
  dosFlagsNotFound = 3,
  multiplexNotAnswering = 4,  // DOS 2.x with a multiplex handler that does not answer
  multiplexTaken = 5,
  alreadyInstalled = 6,
  multiplexRefused = 7,  // any other answer to the installation check
};

// Video adapter classes as the pop-up finds them.
enum class AdapterClass : std::uint8_t { monochrome = 0, cga = 1, ega = 2, vga = 3 };

class ResidentPopUp {
 public:
  static constexpr std::uint16_t kHotKeyBeepHz = 100;
  static constexpr int kHotKeyBeepMs = 50;

  explicit ResidentPopUp(pc::Machine& machine);
  ~ResidentPopUp();
  ResidentPopUp(const ResidentPopUp&) = delete;
  ResidentPopUp& operator=(const ResidentPopUp&) = delete;

  // On success the handlers are hooked, the installed message is shown and DOS is asked to
  // keep the program resident (it ends when its run returns).
  InstallResult install(InstallParameters parameters);

  // --- What tests and the panel may look at.
  bool popUpRequested() const { return request_; }
  bool popUpActive() const { return active_; }
  std::uint16_t criticalErrorCode() const { return criticalErrorCode_; }
  bool ctrlBreakSeen() const { return ctrlBreak_; }
  bool ctrlCSeen() const { return ctrlC_; }
  AdapterClass adapterClass() const { return adapterClass_; }
  bool screenSaved() const { return screenSaved_; }

 private:
  struct SavedVector {
    std::uint8_t number = 0;
    pc::FarPtr previous;
    pc::FarPtr own;
  };

  bool findDosFlags();
  void hook(std::uint8_t number, std::function<void(pc::Registers&)> handler, std::vector<SavedVector>& into);
  void unhook(std::vector<SavedVector>& vectors);
  // Calls a previous handler as an interrupt does: flags pushed, interrupts disabled.
  void chain(pc::FarPtr previous, pc::Registers& regs);
  pc::FarPtr previousOf(std::uint8_t number) const;

  void onBusyService(std::uint8_t number, std::uint16_t& counter, pc::Registers& regs);
  void onKeyboard(pc::Registers& regs);
  void onTimer(pc::Registers& regs);
  void onIdle(pc::Registers& regs);
  void onMultiplex(pc::Registers& regs);

  bool safeMoment();
  void runPopUp();
  void findVideoState();
  bool screenCopyPossible() const;
  void copyScreen(bool save);
  void beep();

  pc::Machine& machine_;
  InstallParameters parameters_;
  std::uint16_t dosVersion_ = 0;
  pc::FarPtr inDosFlag_;
  pc::FarPtr criticalErrorFlag_;
  std::uint16_t ownPsp_ = 0;

  std::uint16_t printScreenBusy_ = 0;
  std::uint16_t videoBusy_ = 0;
  std::uint16_t diskBusy_ = 0;
  std::uint16_t keyboardBusy_ = 0;
  std::uint16_t timerBusy_ = 0;
  std::uint16_t idleBusy_ = 0;
  bool request_ = false;
  bool active_ = false;

  std::vector<SavedVector> residentVectors_;
  std::vector<SavedVector> popUpVectors_;

  // The program underneath, while the pop-up runs.
  bool savedBreakChecking_ = false;
  pc::dos::ExtendedError savedError_{};
  std::uint16_t savedPsp_ = 0;
  pc::dos::TransferArea savedTransferArea_{};
  AdapterClass adapterClass_ = AdapterClass::monochrome;
  std::uint8_t videoMode_ = 0;
  int rows_ = 25;
  bool screenSaved_ = false;
  std::array<std::uint8_t, 4000> screen_{};
  std::uint8_t cursorColumn_ = 0;
  std::uint8_t cursorRow_ = 0;

  std::uint16_t criticalErrorCode_ = 0;
  bool ctrlBreak_ = false;
  bool ctrlC_ = false;
};

}  // namespace pellorin
