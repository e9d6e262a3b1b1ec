// The sound kit's cost on its own and on the whole machine: a built 8-channel song (every
// channel busy with a looped sample, a vibrato and a volume slide) is mixed natively at the
// given rate, then played by the kit on the virtual Sound Blaster Pro in the fast clock into a
// WAV capture. Prints the seconds of music and the wall time of each.
// Usage: soundkit_render [seconds of music] [rate Hz] [wav file]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/audio/audio_connection.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "pc/standard_pc.h"
#include "soundkit/kit_player.h"
#include "soundkit/sound_kit.h"

namespace {

using namespace soundkit;

struct Song {
  ModuleRecord record{};
  std::deque<std::vector<std::uint8_t>> samples;
  std::vector<InstrumentRecord> instruments;
  std::vector<PositionRecord> positions;
  std::deque<std::vector<TrackEvent>> tracks;

  explicit Song(int positionCount) {
    record.formatCode = 1;
    record.channelCount = 8;
    record.speed = 6;
    record.tempo = 125;
    for (int i = 0; i < kMaxChannels; ++i) record.panning[i] = (i % 4 == 0 || i % 4 == 3) ? -63 : 63;
    for (int s = 0; s < 4; ++s) {
      auto& data = samples.emplace_back(12000);
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(128 + ((i * (s + 3)) % 97) - 48);
      InstrumentRecord in{};
      in.type = 1;
      in.sample = data.data();
      in.length = 12000;
      in.rateHz = 8363;
      in.volume = 48;
      in.loopStart = 2000;
      in.loopEnd = 12000;
      instruments.push_back(in);
    }
    for (int c = 0; c < 8; ++c) {
      auto& t = tracks.emplace_back();
      t.push_back({});
      for (std::uint8_t row = 0; row < 64; row += 4) {
        t.push_back({row, code::kSetInstrument, static_cast<std::uint8_t>(c % 4)});
        t.push_back({row, static_cast<std::uint8_t>(48 + (row / 4 + c) % 24), 0xFF});
        t.push_back({static_cast<std::uint8_t>(row + 1), code::kVibrato, 0x46});
        t.push_back({static_cast<std::uint8_t>(row + 2), code::kVolumeSlide, 0xFF});
      }
      t.push_back(kEndEvent);
      setTrackEventCount(t.data(), static_cast<std::uint16_t>(t.size() - 1));
    }
    PositionRecord p{};
    for (int c = 0; c < 8; ++c) p.tracks[c].track = tracks[static_cast<std::size_t>(c)].data();
    positions.assign(static_cast<std::size_t>(positionCount), p);
    record.instrumentCount = static_cast<std::uint8_t>(instruments.size());
    record.instruments = instruments.data();
    record.positionCount = static_cast<std::uint8_t>(positions.size());
    record.positions = positions.data();
  }
};

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
// Processor time of the whole process (every thread), which a loaded host does not distort.
double cpuSince(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
  const double musicSeconds = argc > 1 ? std::atof(argv[1]) : 180.0;
  const auto rate = static_cast<std::uint16_t>(argc > 2 ? std::atoi(argv[2]) : 22000);
  const std::string wav = argc > 3 ? argv[3] : "/dev/null";
  // A position lasts 64 rows x 6 ticks / 50 Hz = 7.68 s.
  Song song(static_cast<int>(musicSeconds / 7.68) + 1);

  auto start = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  KitPlayer player;
  player.configure(rate, 8, true);
  player.play(&song.record, false);
  std::vector<std::uint8_t> block(2048);
  const auto frames = static_cast<std::size_t>(musicSeconds * rate);
  for (std::size_t done = 0; done < frames; done += 1024) player.renderUnsigned8(block.data(), 1024);
  std::printf("native mix:    %.1f s of music at %u Hz stereo in %.3f s (%.3f s processor)\n", musicSeconds, rate, since(start), cpuSince(cpu));

  start = std::chrono::steady_clock::now();
  cpu = std::clock();
  pc::Settings settings;
  settings.clock = pc::ClockMode::fast;
  settings.sound = "wav:" + wav;
  {
    pc::Machine machine(settings);
    pc::installStandardPc(machine);
    pc::installDos(machine);
    auto audio = host::AudioConnection::connect(machine, nullptr);
    SoundKit kit(machine);
    CardRecord card{};
    if (kit.KitInit(card, rate, 2048, option::kDetect | option::kSixteenBitMixing) != 0) return 1;
    kit.KitOpenChannels(8);
    kit.KitStartOutput();
    kit.KitPlay(&song.record, 0);
    const auto end = static_cast<pc::Ticks>(musicSeconds * pc::kTicksPerSecond);
    while (machine.now() < end) machine.idle();
    kit.KitClosePlayer();
  }
  std::printf("whole machine: %.1f s of music into %s in %.3f s (%.3f s processor)\n", musicSeconds, wav.c_str(), since(start), cpuSince(cpu));
  return 0;
}
