// The key script (PCSIM_KEYS): keys typed at virtual times or once output has been silent.
//
//   script  = step { "," step }
//   step    = [ when ":" ] action
//   when    = SECONDS           at this virtual time (seconds since the machine started)
//           | "+" SECONDS       this long after the previous step
//           | "silent" SECONDS  once sound and file output have been silent this long,
//                               counted from the last output and from the previous step
//   action  = key { "+" key }   keys held together: modifiers go down first, up last
//           | '"' text '"'      the characters typed one after another (\" and \\ inside)
//           | mouse COLUMN ROW [ button ]
//   mouse   = "Move"            the mouse goes to the screen cell (1-based, as programs count)
//           | "Press" | "Release"  it goes there, then the button goes down or up
//           | "Click"           a press there, and the release 50 ms later (a step of its own)
//   button  = "Left" (the default) | "Right" | "Middle"
//
// A step without `when` follows the previous one at once. Key names are listed at `keyNamed`.
// Example: 1.5:Esc,silent2:Esc,F10+LShift,+1:Move 42 15,+0.5:Click 64 18
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "host/mouse_input.h"
#include "host/session.h"
#include "pc/machine.h"

namespace host {

struct KeyStep {
  enum class Trigger { afterPrevious, atTime, delay, silence };
  Trigger trigger = Trigger::afterPrevious;
  pc::Ticks time = 0;  // the time, delay or silence the trigger names
  std::vector<Chord> chords;
  std::optional<MouseStep> mouse;  // a mouse step has no chords
};

// How long a scripted click holds the button down.
inline constexpr pc::Ticks kClickLength = pc::milliseconds(50);

struct KeyScript {
  std::vector<KeyStep> steps;
  std::string error;  // empty when the whole text was understood
};

KeyScript parseKeyScript(std::string_view text);

using ChordSender = std::function<void(const Chord&)>;

// Plays a script into the machine's keyboard as virtual time passes.
class KeyScriptPlayer final : public HostService {
 public:
  KeyScriptPlayer(pc::Machine& machine, std::vector<KeyStep> steps, ChordSender send)
      : machine_(machine), steps_(std::move(steps)), send_(std::move(send)) {}
  // Where mouse steps go; without one (no mouse driver) they do nothing.
  void setMouseSender(MouseSender send) { sendMouse_ = std::move(send); }
  pc::Ticks service(pc::Ticks now) override;
  bool finished() const { return next_ >= steps_.size(); }

 private:
  pc::Ticks dueTime(const KeyStep& step) const;
  void playMouse(const MouseStep& step);

  pc::Machine& machine_;
  std::vector<KeyStep> steps_;
  ChordSender send_;
  MouseSender sendMouse_;
  std::uint8_t buttonsHeld_ = 0;
  std::size_t next_ = 0;
  pc::Ticks previousStep_ = 0;
};

// Without a terminal and without a script: Esc once output has been silent for two seconds
// (counted from the last output and from the previous Esc), so programs that wait for Esc end;
// and Esc once a program has run for `longest` without a key (counted from the previous Esc
// and from the end of the previous program), so a song that loops or a program that writes
// without end does not run until the disk is full.
class UnattendedEscape final : public HostService {
 public:
  static constexpr pc::Ticks kSilence = pc::seconds(2);
  static constexpr pc::Ticks kDefaultLongest = pc::seconds(3600);
  UnattendedEscape(pc::Machine& machine, ChordSender send, pc::Ticks longest = kDefaultLongest)
      : machine_(machine), send_(std::move(send)), longest_(longest) {}
  pc::Ticks service(pc::Ticks now) override;
  // A program ended: the next one gets the whole time again.
  void programEnded(pc::Ticks now) { countFrom_ = now; }

 private:
  pc::Machine& machine_;
  ChordSender send_;
  pc::Ticks longest_;
  pc::Ticks lastEscape_ = 0;
  pc::Ticks countFrom_ = 0;
};

}  // namespace host
