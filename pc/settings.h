// Machine settings, read from PCSIM_ environment variables (see the README for the list).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace pc {

enum class SoundCardKind { none, soundBlaster20, soundBlasterPro, soundBlaster16 };
enum class VideoAdapter { mda, cga, ega, vga };
enum class ClockMode { realtime, fast };
// The DPMI host: none, one that switches from real mode, or one under a memory manager (V86).
enum class DpmiMode { none, real, v86 };

struct Settings {
  SoundCardKind soundCard = SoundCardKind::soundBlasterPro;
  std::uint16_t soundBlasterBase = 0x220;
  std::uint8_t soundBlasterIrq = 7;
  std::uint8_t soundBlasterDma = 1;
  std::uint16_t dspVersion = 0;  // 0 = the card kind's usual version
  VideoAdapter video = VideoAdapter::vga;
  bool mouse = true;
  std::uint32_t conventionalKb = 640;
  std::uint32_t upperKb = 128;
  std::uint32_t programHeapBytes = 16u << 20;  // generous, so that large modules fit
  std::uint8_t cpu = 4;                         // processor: 2 (80286), 3 (80386), 4 (80486)
  DpmiMode dpmi = DpmiMode::real;
  std::uint16_t dpmiVersion = 0x005A;           // major in the high byte: 0.90
  bool dpmiVirtualMemory = true;
  std::string sound = "auto";                   // auto | none | wav:FILE
  std::uint32_t wavRateHz = 44100;              // frames a second of a wav:FILE recording
  ClockMode clock = ClockMode::realtime;
  std::string keyScript;                        // see the README
  std::optional<double> timeoutSeconds;         // virtual seconds after which the machine switches off
  // The file the mixer chip's registers are kept in between runs; empty: none. Read from the
  // environment it defaults to $XDG_STATE_HOME/pcsim/mixer (else ~/.local/state/pcsim/mixer);
  // a machine set up in code keeps none unless it names one.
  std::string mixerState;
  std::string traceFile;                        // where port accesses, interrupts and calls are logged
  // Without a terminal and a key script, a program that has run this long (virtual seconds)
  // without a key gets Esc, so that a song which loops does not play for ever.
  double unattendedEscSeconds = 3600;
  // The first setting whose value cannot be used ("PCSIM_CLOCK: 'slow' is not ..."), empty
  // when every value was understood; a run reports it and does not start.
  std::string error;

  // Reads PCSIM_* variables from `environment`; a value that cannot be used keeps the default
  // and is named in `error`.
  static Settings fromEnvironment(const std::map<std::string, std::string>& environment);
  static Settings fromProcessEnvironment();
};

std::map<std::string, std::string> processEnvironment();

// One line per PCSIM_ variable: its name, values and default (what `pcsim --help` prints).
const char* settingsHelp();

}  // namespace pc
