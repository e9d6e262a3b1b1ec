// A host text stream that records what reaches it.
#pragma once

#include <string>
#include <vector>

#include "pc/host_text.h"

namespace pc::testing {

// Test double for HostTextOutput: it keeps each text call as a piece and counts flush, take-over
// and give-back calls, so tests can check what reached the host.
class FakeHostText : public HostTextOutput {
 public:
  struct Piece {
    std::string text;
    std::uint8_t attribute;
  };
  void text(std::string_view characters, std::uint8_t attribute) override { pieces.push_back(Piece{std::string(characters), attribute}); }
  void flush() override { ++flushes; }
  void screenTakenOver() override { ++takeOvers; }
  void screenGivenBack() override { ++giveBacks; }
  // Joins the pieces in arrival order and drops their attributes.
  std::string all() const {
    std::string result;
    for (const auto& p : pieces) result += p.text;
    return result;
  }

  std::vector<Piece> pieces;
  int flushes = 0;
  int takeOvers = 0;
  int giveBacks = 0;
};

}  // namespace pc::testing
