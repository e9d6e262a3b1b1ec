// A standard PC with DOS whose current directory is a fresh host folder, the text BRELLIX
// prints, and the unattended rule: Esc is pressed whenever output has been silent for 2 s.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brellix/program.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/dos/kernel.h"
#include "pc/event_queue.h"
#include "pc/host_text.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/standard_pc.h"

namespace brellix::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brellix_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::uintmax_t size(const std::string& relative) const {
    std::error_code ec;
    auto s = std::filesystem::file_size(path_ / relative, ec);
    return ec ? 0 : s;
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path_ / relative); }
  std::vector<std::uint8_t> read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// Collects the console text stream.
class TextCapture : public pc::HostTextOutput {
 public:
  void text(std::string_view characters, std::uint8_t) override { all.append(characters); }
  void flush() override {}
  void screenTakenOver() override {}
  // The lines printed, without their line ends.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string line;
    for (char c : all) {
      if (c == '\r') continue;
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) out.push_back(line);
    return out;
  }
  std::string all;
};

// Presses Esc whenever the machine's output has been silent for two virtual seconds.
class EscapeWhenSilent : public pc::Component {
 public:
  explicit EscapeWhenSilent(pc::Machine& machine)
      : machine_(machine), check_(machine.events(), [this] { onCheck(); }) {
    check_.scheduleAt(machine.now() + kInterval);
  }
  int pressed = 0;

 private:
  static constexpr pc::Ticks kInterval = pc::milliseconds(20);
  static constexpr pc::Ticks kSilence = pc::seconds(2);
  void onCheck() {
    pc::Ticks quietSince = std::max(machine_.lastOutputActivity(), lastPress_);
    if (machine_.now() - quietSince >= kSilence) {
      if (auto* keyboard = machine_.find<pc::BiosKeyboard>()) keyboard->storeKey(0x011B);
      lastPress_ = machine_.now();
      ++pressed;
    }
    check_.scheduleAt(machine_.now() + kInterval);
  }
  pc::Machine& machine_;
  pc::Event check_;
  pc::Ticks lastPress_ = 0;
};

class BrellixMachine : public ::testing::Test {
 protected:
  BrellixMachine() {
    pc::installStandardPc(machine);
    dos = &pc::installDos(machine, pc::DosOptions{"/", folder.path().string()});
    text = &machine.add(std::make_unique<TextCapture>());
    escape = &machine.add(std::make_unique<EscapeWhenSilent>(machine));
    pc::programRegistry(machine).add("BRELLIX", [] { return std::make_unique<Brellix>(); });
  }

  // Runs BRELLIX with the given words; returns its exit code.
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "BRELLIX");
    pc::DosKernel::ExecResult result = dos->execute("BRELLIX", words);
    EXPECT_EQ(result.error, 0);
    return result.exitCode;
  }

  static pc::Settings fastSettings() {
    pc::Settings s;
    s.clock = pc::ClockMode::fast;
    s.sound = "none";
    return s;
  }

  TempFolder folder;
  pc::Machine machine{fastSettings()};
  pc::DosKernel* dos = nullptr;
  TextCapture* text = nullptr;
  EscapeWhenSilent* escape = nullptr;
};

}  // namespace brellix::test
