// A standard PC with DOS whose current directory is a fresh host folder, the text BRELLIX
// prints, and the unattended rule: Esc is typed whenever output has been silent for 2 s.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brellix/program.h"
#include "host/text_capture.h"
#include "host/virtual_pc.h"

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

// A machine assembled as the executables assemble it, BRELLIX in its program list, in the fast
// clock without sound, its text kept in memory.
class BrellixMachine : public ::testing::Test {
 protected:
  static std::unique_ptr<host::VirtualPc> boot(const std::filesystem::path& folder) {
    host::PcSetup setup;
    setup.settings.clock = pc::ClockMode::fast;
    setup.settings.sound = "none";
    setup.dos = pc::DosOptions{"/", folder.string()};
    setup.programs = [](pc::ProgramRegistry& registry) { registry.add("BRELLIX", [] { return std::make_unique<Brellix>(); }); };
    std::string error;
    return host::VirtualPc::boot(std::move(setup), error);
  }

  // Runs BRELLIX with the given words; returns its exit code.
  int run(const std::vector<std::string>& words) { return virtualPc->run("BRELLIX", words); }

  TempFolder folder;
  std::unique_ptr<host::VirtualPc> virtualPc = boot(folder.path());
  pc::Machine& machine = virtualPc->machine();
  const host::TextCapture* text = &virtualPc->text();
};

}  // namespace brellix::test
