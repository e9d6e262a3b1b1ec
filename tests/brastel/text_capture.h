// Collects what a program writes to the console stream, for tests.
#pragma once

#include <memory>
#include <string>

#include "pc/host_text.h"

namespace brastel::test {

class TextCapture : public pc::HostTextOutput {
 public:
  void text(std::string_view characters, std::uint8_t) override { written.append(characters); }
  void flush() override {}
  void screenTakenOver() override {}
  std::string written;

  static TextCapture& attach(pc::Machine& machine) { return machine.add(std::make_unique<TextCapture>()); }
};

}  // namespace brastel::test
