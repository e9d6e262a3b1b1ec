// A machine with DOS over a fresh host folder and a sound kit: module bytes written there are
// loaded with SORVANTE's LoadModule; the loaded record is released with the kit's allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "sorvante/readers/load_module.h"
#include "sorvante/readers/module_release.h"
#include "soundkit/kit_state.h"
#include "soundkit/sound_kit.h"

namespace soundkit {
inline bool operator==(const soundkit::TrackEvent& a, const soundkit::TrackEvent& b) {
  return a.row == b.row && a.code == b.code && a.argument == b.argument;
}
inline std::ostream& operator<<(std::ostream& out, const soundkit::TrackEvent& e) {
  return out << "{" << int(e.row) << ", 0x" << std::hex << int(e.code) << ", 0x" << int(e.argument) << std::dec << "}";
}

}  // namespace soundkit

namespace sorvante::testing {

class KitLoaderTest : public ::testing::Test {
 protected:
  KitLoaderTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvante_XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    pc::installDos(machine, pc::DosOptions{"/", folder_.string()});
  }
  ~KitLoaderTest() override {
    if (outcome.module) releaseModule(kit, outcome.module);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Writes `bytes` as `name` in the folder and loads it.
  LoadOutcome& load(const std::vector<std::uint8_t>& bytes, const std::string& name = "SONG.MOD", bool skipUnused = false) {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return loadFile(name, skipUnused);
  }
  LoadOutcome& loadFile(const std::string& dosName, bool skipUnused = false) {
    if (outcome.module) releaseModule(kit, outcome.module);
    outcome = LoadModule(machine, kit, dosName, skipUnused);
    return outcome;
  }
  std::uint32_t heapUsed() { return kit.state().heap().used(); }

  pc::Machine machine;
  soundkit::SoundKit kit{machine};
  LoadOutcome outcome;

 private:
  std::filesystem::path folder_;
};

// The events of a track, without the end marker.
inline std::vector<soundkit::TrackEvent> eventsOf(const soundkit::Track* track) {
  std::vector<soundkit::TrackEvent> events;
  if (!track) return events;
  for (std::uint16_t i = 0; i + 1 < soundkit::trackEventCount(track); ++i) events.push_back(soundkit::trackEvent(track, i));
  return events;
}

}  // namespace sorvante::testing
