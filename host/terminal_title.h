// The terminal window's title while a machine runs on it, as an emulator shows it: the running
// program, the sound card and where its sound goes, and the virtual time, e.g.
// "BRELLIX | Sound Blaster Pro -> sound device | 1:05". The terminal puts its own title back at
// exit (Terminal keeps it on the terminal's title stack).
#pragma once

#include <chrono>
#include <string>

#include "host/session.h"
#include "host/terminal.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"

namespace host {

class TerminalTitle final : public HostService {
 public:
  // The title follows virtual time in whole seconds, and is written at most this often.
  static constexpr std::chrono::milliseconds kMinimumGap{250};

  // `soundDestination` says where the sound goes: "sound device", "song.wav", "nowhere".
  TerminalTitle(pc::Machine& machine, Terminal& terminal, pc::DosKernel& dos, std::string soundDestination)
      : machine_(machine), terminal_(terminal), dos_(dos), soundDestination_(std::move(soundDestination)) {}
  pc::Ticks service(pc::Ticks now) override;

  static std::string text(const std::string& program, pc::SoundCardKind card, const std::string& soundDestination, pc::Ticks now);
  // The name DOS keeps for the running program (its memory block's owner name).
  static std::string runningProgram(const pc::DosKernel& dos);

 private:
  pc::Machine& machine_;
  Terminal& terminal_;
  pc::DosKernel& dos_;
  std::string soundDestination_;
  std::string shown_;
  std::chrono::steady_clock::time_point lastWrite_{};
};

}  // namespace host
