// The machine's text stream kept in memory where no terminal shows it: every character with
// the attribute it was written with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host_text.h"

namespace host {

class TextCapture final : public pc::HostTextOutput {
 public:
  void text(std::string_view characters, std::uint8_t attribute) override;
  void flush() override {}
  void screenTakenOver() override { ++takeOvers_; }

  // Everything written, as written ("\r\n" line ends, '\a' kept).
  const std::string& all() const { return text_; }
  // The attribute of each character of all().
  const std::vector<std::uint8_t>& attributes() const { return attributes_; }
  // The lines written, without '\r' and line ends (a last unfinished line included).
  std::vector<std::string> lines() const;
  // How often a program started drawing on the screen directly.
  int screenTakeOvers() const { return takeOvers_; }

 private:
  std::string text_;
  std::vector<std::uint8_t> attributes_;
  int takeOvers_ = 0;
};

}  // namespace host
