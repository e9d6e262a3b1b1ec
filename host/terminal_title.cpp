// Composing and updating the terminal's title.
#include "host/terminal_title.h"

#include <cstdio>

namespace host {

namespace {

const char* cardName(pc::SoundCardKind card) {
  switch (card) {
    case pc::SoundCardKind::none: return "no sound card";
    case pc::SoundCardKind::soundBlaster20: return "Sound Blaster 2.0";
    case pc::SoundCardKind::soundBlasterPro: return "Sound Blaster Pro";
    case pc::SoundCardKind::soundBlaster16: return "Sound Blaster 16";
  }
  return "";
}

}  // namespace

// The time is whole seconds of virtual time, rounded down: 65 seconds gives "1:05" and 3725
// seconds gives "1:02:05". With no program name the title starts with "DOS", as in "DOS | no sound
// card -> nowhere | 0:00".
std::string TerminalTitle::text(const std::string& program, pc::SoundCardKind card, const std::string& soundDestination, pc::Ticks now) {
  const long long seconds = now / pc::kTicksPerSecond;
  char time[32];
  if (seconds >= 3600)
    std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(time, sizeof time, "%lld:%02lld", seconds / 60, seconds % 60);
  return (program.empty() ? std::string("DOS") : program) + " | " + cardName(card) + " -> " + soundDestination + " | " + time;
}

std::string TerminalTitle::runningProgram(const pc::DosKernel& dos) {
  // The name DOS gave the program's memory block; none for the system or an unreadable one.
  const std::uint16_t psp = dos.currentPsp();
  if (psp == 0) return {};
  std::string name = dos.memoryArena().name(psp);
  // Any byte outside printable ASCII discards the whole name, so the title falls back to "DOS".
  for (char c : name)
    if (c < ' ' || c > '~') return {};
  return name;
}

pc::Ticks TerminalTitle::service(pc::Ticks now) {
  // This is the start of the next whole virtual second; from 2.4 seconds it is 3 seconds.
  // Returning it even when the write is skipped makes the title get retried then.
  const pc::Ticks nextSecond = (now / pc::kTicksPerSecond + 1) * pc::kTicksPerSecond;
  const auto hostNow = std::chrono::steady_clock::now();
  // The gap is measured in host time, so a fast-running machine still cannot write titles more
  // often than kMinimumGap.
  if (hostNow - lastWrite_ < kMinimumGap) return nextSecond;
  std::string title = text(runningProgram(dos_), machine_.settings().soundCard, soundDestination_, now);
  // The title is sent only when its text changed, and only an actual write restarts the gap.
  if (title != shown_) {
    terminal_.setTitle(title);
    shown_ = std::move(title);
    lastWrite_ = hostNow;
  }
  return nextSecond;
}

}  // namespace host
