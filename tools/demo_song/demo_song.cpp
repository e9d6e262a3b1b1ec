// Composes BRELLIX's demo song: four channels (drums, bass, chord arpeggios, a lead melody)
// over a I-vi-IV-V progression, with every sample synthesised here. Writes DEMO.MOD.
//
//   demo_song OUTPUT.MOD
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "formats/writers/mod_writer.h"

namespace {

using formats::writers::ModNote;

// The song as it is composed: patterns are values that later ones start from.
struct ModSample {
  std::string name;
  std::vector<std::int8_t> data;  // signed 8-bit; an odd length is padded to whole words
  std::uint8_t volume = 64;
  std::uint32_t loopStart = 0;   // bytes (even)
  std::uint32_t loopLength = 0;  // bytes (even); 0 = no loop
};

constexpr int kRows = 64;
constexpr int kChannels = 4;

struct ModPattern {
  std::array<std::array<ModNote, kChannels>, kRows> rows{};
  ModNote& at(int row, int channel) { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel - 1)]; }
};

struct ModSong {
  std::string title;
  std::vector<ModSample> samples;    // up to 31; sample 1 first
  std::vector<std::uint8_t> orders;  // 0-based pattern numbers
  std::uint8_t restart = 0;
  std::vector<ModPattern> patterns;
};

constexpr double kSampleRate = 8363.0;  // the rate a sample plays at on the middle period 428
constexpr double kPi = 3.14159265358979323846;

enum Instrument : std::uint8_t { kick = 1, snare, hihat, bass, lead, pad };

// MOD effect nibbles.
constexpr std::uint8_t kArpeggio = 0x0;
constexpr std::uint8_t kVibrato = 0x4;
constexpr std::uint8_t kVibratoVolumeSlide = 0x6;
constexpr std::uint8_t kVolumeSlide = 0xA;
constexpr std::uint8_t kSetVolume = 0xC;
constexpr std::uint8_t kPatternBreak = 0xD;

// Note names to period-table indexes: "C4" is index 24, period 428.
int noteIndex(const std::string& name) {
  static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  std::string pitch = name.substr(0, name.size() - 1);
  int octave = name.back() - '0';
  for (int s = 0; s < 12; ++s)
    if (pitch == names[s]) return 12 * (octave - 2) + s;
  return 24;
}

std::uint16_t period(int index) { return brellix::periodOf(index); }

// A small deterministic noise source.
class Noise {
 public:
  double next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<double>((state_ >> 8) & 0xFFFF) / 32768.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x1234567u;
};

std::int8_t clip(double value) {
  long v = std::lround(value);
  if (v > 127) v = 127;
  if (v < -128) v = -128;
  return static_cast<std::int8_t>(v);
}

ModSample makeKick() {
  ModSample s{"kick"};
  double phase = 0;
  for (int i = 0; i < 3200; ++i) {
    double t = i / kSampleRate;
    double frequency = 45.0 + 140.0 * std::exp(-t * 22.0);
    phase += 2 * kPi * frequency / kSampleRate;
    s.data.push_back(clip(120.0 * std::exp(-t * 7.0) * std::sin(phase)));
  }
  return s;
}

ModSample makeSnare() {
  ModSample s{"snare"};
  Noise noise;
  for (int i = 0; i < 2600; ++i) {
    double t = i / kSampleRate;
    double body = std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 28.0);
    double rattle = noise.next() * std::exp(-t * 16.0);
    s.data.push_back(clip(110.0 * (0.45 * body + 0.6 * rattle)));
  }
  return s;
}

ModSample makeHihat() {
  ModSample s{"hihat"};
  Noise noise;
  double previous = 0;
  for (int i = 0; i < 700; ++i) {
    double t = i / kSampleRate;
    double n = noise.next();
    s.data.push_back(clip(100.0 * (n - previous) * 0.5 * std::exp(-t * 55.0)));  // high-passed noise
    previous = n;
  }
  return s;
}

// One looped cycle of `length` bytes from a waveform over [0, 1).
template <class Wave>
ModSample makeCycle(const char* name, int length, double amplitude, Wave wave) {
  ModSample s{name};
  for (int i = 0; i < length; ++i) s.data.push_back(clip(amplitude * wave(static_cast<double>(i) / length)));
  s.loopStart = 0;
  s.loopLength = static_cast<std::uint32_t>(length);
  return s;
}

ModSample makeBass() {
  // A soft saw: its first five harmonics; 64 bytes play C2 at period 856.
  return makeCycle("bass", 64, 62.0, [](double x) {
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += std::sin(2 * kPi * h * x) / h;
    return v;
  });
}

ModSample makeLead() {
  return makeCycle("lead", 32, 92.0, [](double x) {
    return std::sin(2 * kPi * x) + 0.35 * std::sin(4 * kPi * x) + 0.12 * std::sin(6 * kPi * x);
  });
}

ModSample makePad() {
  return makeCycle("pad", 32, 100.0, [](double x) { return x < 0.5 ? 4 * x - 1 : 3 - 4 * x; });
}

struct Chord {
  const char* root;     // arpeggio root, octave 4
  const char* bass;     // bass root, octave 3
  std::uint8_t arpeggio;  // 0x47 major, 0x37 minor
};

const Chord kProgression[4] = {{"C4", "C3", 0x47}, {"A4", "A3", 0x37}, {"F4", "F3", 0x47}, {"G4", "G3", 0x47}};

constexpr int kDrumsChannel = 1, kBassChannel = 2, kPadChannel = 3, kLeadChannel = 4;

void set(ModPattern& p, int row, int channel, std::uint16_t periodValue, std::uint8_t instrument, std::uint8_t effect = 0,
         std::uint8_t parameter = 0) {
  p.at(row, channel) = ModNote{periodValue, instrument, effect, parameter};
}

void addDrums(ModPattern& p, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    switch (row % 16) {
      case 0:
      case 8:
      case 11:
        set(p, row, kDrumsChannel, period(24), kick, kSetVolume, 22);
        break;
      case 4:
      case 12:
        set(p, row, kDrumsChannel, period(24), snare, kSetVolume, 16);
        break;
      case 2:
      case 6:
      case 10:
      case 14:
        set(p, row, kDrumsChannel, period(26), hihat, kSetVolume, 8);
        break;
      default:
        break;
    }
  }
}

void addBass(ModPattern& p) {
  static const int kOffsets[8] = {0, 0, 12, 0, 0, 7, 12, 0};  // root, fifth and octave
  for (int bar = 0; bar < 4; ++bar) {
    int root = noteIndex(kProgression[bar].bass) - 12;
    for (int step = 0; step < 8; ++step)
      set(p, bar * 16 + step * 2, kBassChannel, period(root + kOffsets[step]), bass, kSetVolume, 16);
  }
}

void addArpeggios(ModPattern& p) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& chord = kProgression[bar];
    set(p, bar * 16, kPadChannel, period(noteIndex(chord.root)), pad, kSetVolume, 8);
    for (int row = 1; row < 16; ++row) set(p, bar * 16 + row, kPadChannel, 0, 0, kArpeggio, chord.arpeggio);
  }
}

// A melody as (row, note) pairs; held notes get a gentle vibrato two rows in.
void addMelody(ModPattern& p, const std::vector<std::pair<int, const char*>>& notes) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    auto [row, name] = notes[i];
    set(p, row, kLeadChannel, period(noteIndex(name)), lead, kSetVolume, 14);
    int nextRow = i + 1 < notes.size() ? notes[i + 1].first : 64;
    for (int r = row + 2; r < nextRow; ++r) set(p, r, kLeadChannel, 0, 0, kVibrato, 0x43);
  }
}

// Volumes stay low: the player gives a 4-channel song's channels full level from volume 32
// on, and four full channels would clip where they meet.
ModSong compose() {
  ModSong song;
  song.title = "brellix demo";
  song.samples = {makeKick(), makeSnare(), makeHihat(), makeBass(), makeLead(), makePad()};

  ModPattern intro;
  addDrums(intro, 0, 63);
  addBass(intro);

  ModPattern groove = intro;
  addArpeggios(groove);

  ModPattern verse = groove;
  addMelody(verse, {{0, "E4"},  {4, "G4"},  {6, "A4"},  {8, "G4"},  {12, "E4"}, {16, "C5"}, {20, "A4"},
                    {24, "E4"}, {28, "G4"}, {32, "A4"}, {36, "C5"}, {38, "D5"}, {40, "C5"}, {44, "A4"},
                    {48, "B4"}, {52, "D5"}, {56, "G4"}});

  ModPattern chorus = groove;
  addMelody(chorus, {{0, "G4"},  {2, "A4"},  {4, "C5"},  {8, "E5"},  {12, "D5"}, {16, "C5"}, {20, "E5"},
                     {24, "A4"}, {28, "C5"}, {32, "F4"}, {36, "A4"}, {40, "C5"}, {44, "D5"}, {48, "D5"},
                     {52, "B4"}, {56, "G4"}, {60, "D5"}});

  // Outro: one bar of the tonic, then everything rings out and fades.
  ModPattern outro;
  addDrums(outro, 0, 15);
  set(outro, 16, kDrumsChannel, period(24), kick, kSetVolume, 22);
  set(outro, 0, kBassChannel, period(noteIndex("C3") - 12), bass, kSetVolume, 16);
  set(outro, 16, kBassChannel, period(noteIndex("C3") - 12), bass, kSetVolume, 18);
  set(outro, 0, kPadChannel, period(noteIndex("C4")), pad, kSetVolume, 8);
  for (int row = 1; row < 48; ++row) set(outro, row, kPadChannel, 0, 0, kArpeggio, 0x47);
  addMelody(outro, {{0, "E4"}, {4, "D4"}, {8, "E4"}, {12, "G4"}});
  set(outro, 16, kLeadChannel, period(noteIndex("C5")), lead, kSetVolume, 16);
  for (int row = 17; row < 47; ++row) {
    set(outro, row, kLeadChannel, 0, 0, kVibratoVolumeSlide, 0x01);
    set(outro, row, kBassChannel, 0, 0, kVolumeSlide, 0x01);
    if (row > 24) outro.at(row, kPadChannel) = ModNote{0, 0, kVolumeSlide, 0x01};
  }
  set(outro, 47, kLeadChannel, 0, 0, kPatternBreak, 0);

  song.patterns = {intro, groove, verse, chorus, outro};
  song.orders = {0, 1, 2, 3, 2, 4};
  song.restart = 0;
  return song;
}

// The 4-channel "M.K." file of the song: unused records and loops of one word mean no sample
// and no loop.
std::vector<std::uint8_t> modFile(const ModSong& song) {
  formats::writers::ModWriter writer;
  writer.title = song.title;
  writer.sampleFill = formats::writers::SampleFill::zeros;
  for (std::size_t i = 0; i < writer.samples.size(); ++i) {
    formats::writers::ModSampleRecord& record = writer.samples[i];
    record.loopLengthWords = 1;
    if (i >= song.samples.size()) continue;
    const ModSample& sample = song.samples[i];
    record.name = sample.name;
    record.lengthWords = static_cast<std::uint16_t>((sample.data.size() + 1) / 2);
    record.volume = sample.volume;
    record.loopStartWords = static_cast<std::uint16_t>(sample.loopStart / 2);
    if (sample.loopLength) record.loopLengthWords = static_cast<std::uint16_t>(sample.loopLength / 2);
    record.data.assign(sample.data.begin(), sample.data.end());
  }
  writer.songLength = static_cast<std::uint8_t>(song.orders.size());
  writer.restart = song.restart;
  std::copy(song.orders.begin(), song.orders.end(), writer.orders.begin());
  for (std::size_t p = 0; p < song.patterns.size(); ++p)
    for (int row = 0; row < kRows; ++row)
      for (int c = 1; c <= kChannels; ++c)
        writer.note(static_cast<int>(p), row, c, song.patterns[p].rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c - 1)]);
  return writer.bytes();
}

bool writeFile(const std::vector<std::uint8_t>& bytes, const char* path) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_song OUTPUT.MOD\n");
    return 2;
  }
  if (!writeFile(modFile(compose()), argv[1])) {
    std::fprintf(stderr, "demo_song: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
