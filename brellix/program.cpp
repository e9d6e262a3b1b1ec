// The program entry: start-up, the name list, the banner, and the file loop.
#include "brellix/program.h"

#include <optional>

#include "brellix/engine/player.h"
#include "brellix/model/module.h"
#include "brellix/name_list.h"
#include "console/standard_output.h"
#include "brellix/program_settings.h"
#include "brellix/program_text.h"
#include "brellix/readers/load_module.h"
#include "console/number_text.h"
#include "memory/pools.h"
#include "pc/dos_calls.h"

namespace brellix {

namespace {

// Key code that ends waiting on the current file; any other key read in the meantime is
// overwritten by the next one.
constexpr std::uint8_t kEscape = 27;

void printBanner(pc::Machine& machine) {
  for (const char* line : kBanner) console::writeLine(machine, line);
  console::writeLine(machine, "");
}

void printUsage(pc::Machine& machine, const std::string& programPath) {
  console::writeLine(machine, std::string(kUsageStart) + programPath + kUsageEnd);
  for (const char* line : kUsageLines) console::writeLine(machine, line);
}

// Exists when it opens for reading and has a name.
bool fileExists(pc::Machine& machine, const std::string& name) {
  // An empty name is not tried, so it counts as missing without a DOS call.
  if (name.empty()) return false;
  pc::dos::Result opened = pc::dos::open(machine, name, pc::dos::OpenMode::read);
  if (!opened.ok()) return false;
  // Only whether the open succeeds matters, so the handle is closed at once and the loader opens
  // the file again on its own.
  pc::dos::close(machine, opened.value);
  return true;
}

// The device is polled on every pass, whether or not a key arrived. The loop ends only once the
// most recently read key is Esc, so keys read as 0 also keep it going.
void waitForEscape(pc::Machine& machine, Player& player) {
  std::uint8_t lastKey = 0;
  do {
    if (console::keyPressed(machine)) lastKey = console::readKey(machine);
    player.pollDevice();
  } while (lastKey != kEscape);
}

class Session {
 public:
  // pools_ is declared before player_, so it is built first and player_ can take its main pool.
  explicit Session(pc::Machine& machine)
      : machine_(machine), pools_(machine.settings().programHeapBytes), player_(machine, pools_.main()) {}

  // names[0] stands for the program itself, so files start at index 1. Devices are prepared before
  // the pools gather memory. The usage test looks at the raw argument count, not at what the
  // expansion produced.
  int run(const std::vector<std::string>& args) {
    std::vector<std::string> names = expandNameList(machine_, args);
    player_.devices().prepareDevices();
    pools_.gatherMemory(machine_);
    printBanner(machine_);
    if (args.size() <= 1) {
      printUsage(machine_, names.empty() ? std::string() : names[0]);
      return 0;
    }
    console::writeLine(machine_, kMemoryText + std::to_string(pools_.programHeap().largest()));
    console::writeLine(machine_, "");
    for (std::size_t k = 1; k < names.size(); ++k) playSlot(names[k]);
    return 0;
  }

 private:
  // An option changes settings_ or playerSettings_ and stays in force for every later word. A file
  // word reselects the device, rate and volume even when the file then turns out to be missing.
  void playSlot(const std::string& word) {
    if (isOption(word)) {
      applyOption(word, settings_, playerSettings_);
      return;
    }
    const std::string fileName = word;
    // The raw-file device gets an output name derived from this module's name before it is
    // selected.
    if (settings_.deviceNumber == DeviceTable::kRawFileDeviceNumber)
      player_.devices().rawFile().setOutputName(rawOutputName(fileName));
    player_.selectDevice(settings_.deviceNumber);
    player_.setRate(settings_.mixRate);
    player_.setMasterVolume(settings_.masterVolume);

    if (!fileExists(machine_, fileName)) {
      console::writeLine(machine_, kMissingStart + fileName + kMissingEnd);
      return;
    }
    console::writeText(machine_, kLoadingText + loadingField(fileName));

    // The module lives in an optional so it can be destroyed after playback stops and before the
    // device is stopped. Its load result is not checked here, so playback starts whatever
    // loadState holds.
    std::optional<Module> module;
    module.emplace(pools_, playerSettings_);
    loadModule(machine_, fileName, *module);
    const OutputDevice* device = player_.devices().selected();
    // With no device selected, the play line shows an empty name.
    console::writeLine(machine_, kPlayingText + (device ? device->name() : std::string()) + " [" +
                            console::numberToText(settings_.mixRate) + " Hz]");
    player_.startPlayback(*module, playerSettings_.repeatSong);
    waitForEscape(machine_, player_);
    player_.stopPlayback();
    module.reset();
    player_.stopDevice();
  }

  pc::Machine& machine_;
  memory::Pools pools_;
  Player player_;
  ProgramSettings settings_;
  PlayerSettings playerSettings_;
};

}  // namespace

std::string loadingField(std::string_view fileName) {
  NameParts parts = splitName(fileName);
  return console::fixedWidth(parts.name + parts.extension + ".", kLoadingFieldWidth);
}

// Every path through Session::run returns 0.
int Brellix::run(pc::Machine& machine, const std::vector<std::string>& args) {
  Session session(machine);
  return session.run(args);
}

}  // namespace brellix
