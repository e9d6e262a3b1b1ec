// Mouse steps of the key script reach a program through the mouse driver: hovering, clicks at
// their cells, and nothing at all on a machine without a mouse.
#include <gtest/gtest.h>

#include "host/virtual_pc.h"
#include "pc/mouse_calls.h"

namespace host {
namespace {

// Polls the mouse without waiting, as a panel does: notes each cell the pointer comes to and
// each left release with where it happened, and ends at the first right release. Exit code 9: no driver.
class Poller final : public pc::Program {
 public:
  explicit Poller(std::vector<std::string>& log) : log_(log) {}
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    if (!pc::mouse::driverPresent(machine)) return 9;
    pc::mouse::reset(machine);
    pc::mouse::showPointer(machine);
    int lastColumn = -1;
    for (;;) {
      pc::mouse::State at = pc::mouse::position(machine);
      int column = at.x / 8 + 1, row = at.y / 8 + 1;
      if (column != lastColumn) log_.push_back("over " + std::to_string(column) + "," + std::to_string(row));
      lastColumn = column;
      if (pc::mouse::ButtonInfo left = pc::mouse::releaseInfo(machine, 0); left.count)
        log_.push_back("click " + std::to_string(left.x / 8 + 1) + "," + std::to_string(left.y / 8 + 1));
      if (pc::mouse::releaseInfo(machine, 1).count) break;
    }
    pc::mouse::hidePointer(machine);
    return 0;
  }

 private:
  std::vector<std::string>& log_;
};

int runPoller(const std::string& script, bool mouse, std::vector<std::string>& log) {
  PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.sound = "none";
  setup.settings.mouse = mouse;
  setup.settings.keyScript = script;
  setup.settings.timeoutSeconds = 10;
  setup.programs = [&log](pc::ProgramRegistry& registry) { registry.add("POLLER", [&log] { return std::make_unique<Poller>(log); }); };
  std::string error;
  auto pc = VirtualPc::boot(setup, error);
  if (!pc) return -1;
  return pc->run("POLLER", {});
}

TEST(MouseScript, HoverAndClicksReachTheProgramAtTheirCells) {
  std::vector<std::string> log;
  EXPECT_EQ(runPoller("0.5:Move 42 15, +0.5:Click 64 18, +0.5:Press 3 4, Move 5 4, +0.1:Release 7 4, +0.5:Click 10 3 Right", true, log), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"over 41,13", "over 42,15", "over 64,18", "click 64,18", "over 5,4", "click 7,4", "over 7,4",
                                           "over 10,3"}));
}

TEST(MouseScript, WithoutADriverTheProgramFindsNoMouse) {
  std::vector<std::string> log;
  EXPECT_EQ(runPoller("0.5:Click 64 18", false, log), 9);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace host
