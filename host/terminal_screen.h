// What the terminal shows of the machine: the console's text stream inline (with ANSI colours
// on a terminal, plain otherwise), and once a program draws on the screen directly, the whole
// text screen (code page 437 as Unicode) until that program ends or gives the screen back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/session.h"
#include "pc/host_text.h"

namespace host {

class TerminalScreen final : public pc::HostTextOutput, public HostService {
 public:
  using Sink = std::function<void(std::string_view)>;
  // True when the host window was resized since the last call: everything is drawn again.
  using ResizeCheck = std::function<bool()>;
  struct Options {
    bool colours = false;     // ANSI colours in the text stream
    bool fullScreen = false;  // the whole screen may be shown (standard output is a terminal)
    ResizeCheck resized;
  };

  TerminalScreen(pc::Machine& machine, Sink sink, Options options);
  ~TerminalScreen() override;

  void text(std::string_view characters, std::uint8_t attribute) override;
  void flush() override;
  void screenTakenOver() override;
  // The program that took the screen over has ended: back to the text stream.
  void programEnded();
  // A pop-up has restored the screen under it: back to the text stream as it was, followed by
  // what was written to it meanwhile.
  void screenGivenBack() override;
  pc::Ticks service(pc::Ticks now) override;
  bool showingScreen() const { return showingScreen_; }

  // The escape sequences that draw what changed on the text screen since the last frame.
  std::string drawScreen(bool everything);

 private:
  void append(std::uint8_t c);
  void setColour(std::uint8_t attribute);

  pc::Machine& machine_;
  Sink sink_;
  Options options_;
  std::string pending_;
  std::uint8_t attribute_ = 0x07;
  bool carriageReturnHeld_ = false;
  bool showingScreen_ = false;
  // Text written while the screen is shown: the text stream gets it if the screen is given back.
  struct HeldText {
    std::string characters;
    std::uint8_t attribute;
  };
  std::vector<HeldText> held_;
  std::size_t heldBytes_ = 0;
  std::vector<std::uint16_t> lastFrame_;
  int lastColumns_ = 0;
  std::string lastCursor_;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace host
