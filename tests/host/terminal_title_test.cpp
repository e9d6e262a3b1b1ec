// The terminal title while a machine runs: the program DOS runs, the card, where the sound goes
// and the virtual time.
#include <gtest/gtest.h>

#include "host/terminal_title.h"
#include "host/virtual_pc.h"

namespace host {
namespace {

TEST(TerminalTitleTest, SaysProgramCardSoundAndTime) {
  EXPECT_EQ(TerminalTitle::text("BRELLIX", pc::SoundCardKind::soundBlasterPro, "sound device", pc::seconds(65)),
            "BRELLIX | Sound Blaster Pro -> sound device | 1:05");
  EXPECT_EQ(TerminalTitle::text("PCSIM", pc::SoundCardKind::soundBlaster16, "out.wav", pc::milliseconds(999)),
            "PCSIM | Sound Blaster 16 -> out.wav | 0:00");
  EXPECT_EQ(TerminalTitle::text("", pc::SoundCardKind::none, "nowhere", pc::seconds(3725)), "DOS | no sound card -> nowhere | 1:02:05");
}

// Reports the name DOS keeps for the program running now.
class NameTeller final : public pc::Program {
 public:
  explicit NameTeller(std::string& seen) : seen_(seen) {}
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    seen_ = TerminalTitle::runningProgram(*machine.find<pc::DosKernel>());
    return 0;
  }

 private:
  std::string& seen_;
};

TEST(TerminalTitleTest, TheRunningProgramIsTheOneDosNames) {
  std::string seen;
  PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.sound = "none";
  setup.programs = [&seen](pc::ProgramRegistry& registry) { registry.add("TELLER", [&seen] { return std::make_unique<NameTeller>(seen); }); };
  std::string error;
  auto pc = VirtualPc::boot(std::move(setup), error);
  ASSERT_TRUE(pc) << error;
  EXPECT_EQ(pc->run("TELLER", {}), 0);
  EXPECT_EQ(seen, "TELLER");
}

}  // namespace
}  // namespace host
