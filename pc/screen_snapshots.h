// Copies of the shown text screen taken at chosen virtual times, for tests and tools that want
// to see what a program had on the screen while it ran.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/event_queue.h"
#include "pc/machine.h"

namespace pc {

struct ScreenSnapshot {
  Ticks time = 0;
  std::vector<std::string> lines;                     // every row, 80 characters (code page 437)
  std::vector<std::vector<std::uint8_t>> attributes;  // every row, 80 attributes
  // The rows joined by '\n' with trailing blanks and blank last rows cut.
  std::string text() const;
  // The row holding `text`, or -1.
  int rowOf(const std::string& text) const;
};

class ScreenSnapshots final : public Component {
 public:
  explicit ScreenSnapshots(Machine& machine) : machine_(machine) {}
  // Takes a snapshot once virtual time reaches `when` (at once when it has).
  void takeAt(Ticks when);
  // Taken so far, in time order.
  const std::vector<ScreenSnapshot>& taken() const { return taken_; }
  // The screen as it is now.
  ScreenSnapshot now() const;

 private:
  Machine& machine_;
  std::vector<std::unique_ptr<Event>> pending_;
  std::vector<ScreenSnapshot> taken_;
};

}  // namespace pc
