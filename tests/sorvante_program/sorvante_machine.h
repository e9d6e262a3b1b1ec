// A standard PC with DOS over a fresh host folder, every program of the suite registered (the
// session shell is COMSPEC), the console text captured, and Esc pressed whenever the machine's
// output has been silent for two virtual seconds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios_keyboard.h"
#include "pc/dos/kernel.h"
#include "pc/event_queue.h"
#include "pc/host_text.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/standard_pc.h"
#include "pcsim/programs.h"

namespace sorvante::testing {

// Keeps every character written to the screen in all, and its attribute at the same index in
// attributes, so both strings keep the same length. Flushing and screen takeover need no work
// here.
class TextCapture : public pc::HostTextOutput {
 public:
  void text(std::string_view characters, std::uint8_t attribute) override {
    all.append(characters);
    attributes.append(characters.size(), static_cast<char>(attribute));
  }
  void flush() override {}
  void screenTakenOver() override {}
  std::string all;
  std::string attributes;  // the attribute of each character of `all`
};

// Checks every 20 virtual milliseconds. Once neither output nor its own last key press has
// happened for 2 seconds, it stores key 0x011B in the BIOS keyboard buffer if the machine has one.
// It reschedules itself on every check, so it runs for the machine's life.
class EscapeWhenSilent : public pc::Component {
 public:
  explicit EscapeWhenSilent(pc::Machine& machine) : machine_(machine), check_(machine.events(), [this] { onCheck(); }) {
    check_.scheduleAt(machine.now() + kInterval);
  }

 private:
  static constexpr pc::Ticks kInterval = pc::milliseconds(20);
  static constexpr pc::Ticks kSilence = pc::seconds(2);
  void onCheck() {
    // Counting the last press as activity keeps a program that prints nothing from getting a key
    // every 20 ms; the next press waits another 2 seconds.
    pc::Ticks quietSince = std::max(machine_.lastOutputActivity(), lastPress_);
    if (machine_.now() - quietSince >= kSilence) {
      if (auto* keyboard = machine_.find<pc::BiosKeyboard>()) keyboard->storeKey(0x011B);
      lastPress_ = machine_.now();
    }
    check_.scheduleAt(machine_.now() + kInterval);
  }
  pc::Machine& machine_;
  pc::Event check_;
  pc::Ticks lastPress_ = 0;
};

// Fast clock and no audio output, so tests run quickly with only the card model chosen.
inline pc::Settings fastSettings(pc::SoundCardKind card = pc::SoundCardKind::soundBlasterPro) {
  pc::Settings s;
  s.clock = pc::ClockMode::fast;
  s.sound = "none";
  s.soundCard = card;
  return s;
}

class SorvanteMachine {
 public:
  // The folder holds the files write() creates and is DOS's current directory. COMSPEC points at
  // the suite's shell so -x and -d can start it. The machine owns the capture, so text stays valid
  // while machine lives.
  explicit SorvanteMachine(pc::Settings settings = fastSettings()) : machine(settings) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvante_XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    pc::installStandardPc(machine);
    dos = &pc::installDos(machine, pc::DosOptions{"/", folder.string()});
    pcsim::registerPrograms(pc::programRegistry(machine));
    machine.environment()["COMSPEC"] = "C:\\PCSIM.EXE";
    text = &machine.add(std::make_unique<TextCapture>());
    machine.add(std::make_unique<EscapeWhenSilent>(machine));
  }
  ~SorvanteMachine() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Puts SORVANTE in front as the first word. A failed EXEC fails the test, while the program's
  // own exit code is returned.
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "SORVANTE");
    pc::DosKernel::ExecResult result = dos->execute("SORVANTE", words);
    EXPECT_EQ(result.error, 0);
    return result.exitCode;
  }

  pc::Machine machine;
  std::filesystem::path folder;
  pc::DosKernel* dos = nullptr;
  TextCapture* text = nullptr;
};

}  // namespace sorvante::testing
