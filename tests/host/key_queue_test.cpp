// Keys held on the host side until the machine takes them: a long text typed or scripted at once
// arrives whole although the BIOS buffer holds 15 keys, and in order.
#include <gtest/gtest.h>

#include <string>

#include "host/key_queue.h"
#include "host/key_script.h"
#include "pc/standard_pc.h"

namespace host {
namespace {

class KeyQueueTest : public ::testing::Test {
 protected:
  KeyQueueTest() {
    pc::installStandardPc(machine);
    session.add(queue);
    session.attach();
  }
  ~KeyQueueTest() override { machine.setHostLink(nullptr); }

  void idleFor(pc::Ticks duration) { machine.advanceTo(machine.now() + duration); }

  // What a program reading int 16h gets, a key now and then, until nothing comes any more.
  std::string readAll() {
    std::string text;
    for (int quietReads = 0; quietReads < 50;) {
      pc::Registers check;
      check.setAh(0x01);
      check.flags = pc::Registers::kZero;
      machine.interrupt(0x16, check);
      if (check.zero()) {
        ++quietReads;
        idleFor(pc::milliseconds(5));
        continue;
      }
      quietReads = 0;
      pc::Registers read;
      read.setAh(0x00);
      machine.interrupt(0x16, read);
      text.push_back(static_cast<char>(read.al()));
    }
    return text;
  }

  pc::Machine machine{[] {
    pc::Settings s;
    s.clock = pc::ClockMode::fast;
    return s;
  }()};
  HostSession session{machine};
  KeyQueue queue{machine};
};

std::string longLine() {
  std::string text;
  while (text.size() < 200) text += "echo The Quick, brown fox: 0123456789 (jumps) over ~ 'lazy' dogs! ";
  text.resize(200);
  return text;
}

TEST_F(KeyQueueTest, TwoHundredKeysTypedAtOnceArriveWholeWhileTheProgramIsBusy) {
  const std::string text = longLine();
  for (char c : text) queue.push(*chordForCharacter(c));
  idleFor(pc::seconds(2));  // the program reads nothing for a while: the BIOS buffer fills
  EXPECT_EQ(queue.waiting(), 200u - 15u);
  EXPECT_EQ(readAll(), text);
  EXPECT_EQ(queue.waiting(), 0u);
}

TEST_F(KeyQueueTest, AScriptedTextLongerThanTheBiosBufferArrivesWhole) {
  KeyScript script = parseKeyScript(R"("brellix -d8 song.mod",Enter,"exit",Enter)");
  ASSERT_EQ(script.error, "");
  KeyScriptPlayer player(machine, script.steps, [this](const Chord& chord) { queue.push(chord); });
  session.add(player);
  idleFor(pc::milliseconds(500));
  EXPECT_EQ(readAll(), "brellix -d8 song.mod\rexit\r");
}

}  // namespace
}  // namespace host
