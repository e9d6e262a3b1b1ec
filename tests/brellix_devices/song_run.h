// BRELLIX playing one song on a whole machine in the fast clock, unattended (Esc after two
// seconds of silence), with its sound going to a WAV file and the port bus and DMA recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "brellix/program.h"
#include "host/argument_paths.h"
#include "host/virtual_pc.h"
#include "pc/devices/sound/dma_controller.h"

namespace brellix::testing {

// A file that cannot be opened reads as empty, so a missing SONG.RAW leaves raw empty.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of its own for one test's files, removed afterwards.
class ScratchFolder {
 public:
  // The process id in the name keeps test processes that run side by side apart, and an existing
  // folder is reused.
  explicit ScratchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct SongResult {
  int exitCode = -1;
  pc::Ticks endTime = 0;
  std::vector<std::int16_t> wav;         // interleaved left, right
  std::uint32_t wavRate = 0;
  std::vector<pc::PortAccess> ports;     // when recorded
  std::vector<std::uint8_t> dmaChannel1; // bytes handed to the DSP
  std::vector<std::uint8_t> raw;         // device 8's file

  // wav holds interleaved pairs, so half its size is the frame count. A zero rate gives 0 instead
  // of dividing by zero.
  double wavSeconds() const { return wavRate ? static_cast<double>(wav.size() / 2) / wavRate : 0; }
  // This is empty unless the run was made with recordPorts.
  std::vector<std::uint8_t> writtenTo(std::uint16_t port) const {
    std::vector<std::uint8_t> out;
    for (const auto& a : ports)
      if (a.write && a.port == port) out.push_back(a.value);
    return out;
  }
};

struct SongOptions {
  int device = 8;
  std::vector<std::string> extraArgs;
  pc::SoundCardKind card = pc::SoundCardKind::soundBlasterPro;
  bool recordPorts = false;
  double timeoutSeconds = 120;
  std::string mixerState;  // the mixer chip's state file; none by default
};

inline SongResult playSong(const std::filesystem::path& module, const SongOptions& options) {
  ScratchFolder folder("brellix_song");
  const auto songPath = folder.path() / "SONG.MOD";
  // Each run copies the module into a fresh scratch folder as SONG.MOD. A copy already there would
  // make copy_file throw.
  std::filesystem::copy_file(module, songPath);
  const auto wavPath = folder.path() / "out.wav";

  SongResult result;
  {
    host::PcSetup setup;
    setup.settings.clock = pc::ClockMode::fast;
    setup.settings.sound = "wav:" + wavPath.string();
    setup.settings.soundCard = options.card;
    setup.settings.timeoutSeconds = options.timeoutSeconds;
    setup.settings.mixerState = options.mixerState;
    setup.programs = [](pc::ProgramRegistry& registry) { registry.add("BRELLIX", [] { return std::make_unique<Brellix>(); }); };
    std::string error;
    auto virtualPc = host::VirtualPc::boot(std::move(setup), error);
    pc::Machine& machine = virtualPc->machine();
    // The bytes the DMA controller hands over on channel 1 are collected during the run. A machine
    // without the controller leaves dmaChannel1 empty.
    if (auto* dma = machine.find<pc::DmaController>())
      dma->setTransferObserver([&result](int channel, std::uint16_t value) {
        if (channel == 1) result.dmaChannel1.push_back(static_cast<std::uint8_t>(value));
      });
    // The recorded accesses are copied out before the virtual PC goes away.
    pc::PortRecorder* recorder = options.recordPorts ? &virtualPc->recordPorts() : nullptr;

    // The command line is -d with the device number, any extra arguments, then the song path in
    // the form dosArgument gives.
    std::vector<std::string> words{"-d" + std::to_string(options.device)};
    words.insert(words.end(), options.extraArgs.begin(), options.extraArgs.end());
    words.push_back(host::dosArgument(songPath.string()));
    result.exitCode = virtualPc->run("BRELLIX", words);
    result.endTime = machine.now();
    if (recorder) result.ports = recorder->accesses();
  }
  const auto wavBytes = readBytes(wavPath);
  // The canonical 44-byte WAV header holds the sample rate as a little-endian 32-bit value at
  // bytes 24 to 27, and 16-bit little-endian samples follow from byte 44. A shorter file leaves
  // wav empty and wavRate 0.
  if (wavBytes.size() >= 44) {
    result.wavRate = wavBytes[24] | (wavBytes[25] << 8) | (wavBytes[26] << 16) | (std::uint32_t{wavBytes[27]} << 24);
    result.wav.resize((wavBytes.size() - 44) / 2);
    for (std::size_t i = 0; i < result.wav.size(); ++i)
      result.wav[i] = static_cast<std::int16_t>(wavBytes[44 + 2 * i] | (wavBytes[45 + 2 * i] << 8));
  }
  result.raw = readBytes(folder.path() / "SONG.RAW");
  return result;
}

}  // namespace brellix::testing
