// Parsing of the PCSIM_ settings.
#include "pc/settings.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

// The process environment array from POSIX, read by processEnvironment.
extern char** environ;

namespace pc {

namespace {

// A program heap must fit the 32-bit sizes the machine counts in.
constexpr long kLargestHeapKb = 4 * 1024 * 1024 - 1;
// About 115 days: far longer would overflow the virtual clock's 64-bit tick count.
constexpr double kLongestSeconds = 1e7;

// Base 0 reads "0x220" as hex, a leading 0 as octal and the rest as decimal. Any trailing
// character rejects the text. The empty check is needed because strtol would return 0 for it with
// end already at the terminator.
std::optional<long> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<long> decimal(const std::string& text) {
  // Digits only and at most six of them, so there is no sign, no hex, and no overflow in strtol:
  // "90" gives 90.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) return std::nullopt;
  return std::strtol(text.c_str(), nullptr, 10);
}

// Seconds of virtual time: a finite number above zero.
std::optional<double> positiveSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  // strtod accepts "inf" and "nan", which isfinite turns away; the upper bound keeps the seconds
  // within kLongestSeconds.
  if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > kLongestSeconds) return std::nullopt;
  return seconds;
}

// Compares without regard to case, so "SB16" and "sb16" choose the same card.
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The user's state directory as the XDG rules name it (a relative XDG_STATE_HOME is ignored);
// without one, the mixer keeps nothing.
std::string defaultMixerState(const std::map<std::string, std::string>& env) {
  auto xdg = env.find("XDG_STATE_HOME");
  // Only absolute paths count; a relative XDG_STATE_HOME falls through to HOME, and without either
  // the path comes back empty.
  if (xdg != env.end() && xdg->second.starts_with('/')) return xdg->second + "/pcsim/mixer";
  auto home = env.find("HOME");
  if (home != env.end() && home->second.starts_with('/')) return home->second + "/.local/state/pcsim/mixer";
  return {};
}

}  // namespace

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> result;
  // Entries with no '=' are skipped. The split is at the first '=', so a value may contain more of
  // them.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    auto eq = text.find('=');
    if (eq != std::string::npos) result[text.substr(0, eq)] = text.substr(eq + 1);
  }
  return result;
}

const char* settingsHelp() {
  return "PCSIM_CARD=sbpro|sb2|sb16|none     sound card (default sbpro; sb and sb20 mean sb2)\n"
         "PCSIM_SB_BASE=0x220                 Sound Blaster base port\n"
         "PCSIM_DSP_VERSION=3.02              DSP version the card reports (default: the card's own)\n"
         "PCSIM_VIDEO=vga|ega|cga|mda         video adapter (default vga)\n"
         "PCSIM_MOUSE=1|0                     mouse driver present (default 1)\n"
         "PCSIM_CONVENTIONAL_KB=640           conventional memory, 64 to 640 KB\n"
         "PCSIM_UPPER_KB=128                  upper memory blocks, 0 to 192 KB\n"
         "PCSIM_HEAP_KB=16384                 program heap of each program\n"
         "PCSIM_CPU=486|386|286               processor (default 486)\n"
         "PCSIM_DPMI=real|v86|none            DPMI host: switching from real mode, in V86 mode, or none\n"
         "PCSIM_DPMI_VERSION=0.90             version the DPMI host reports\n"
         "PCSIM_DPMI_VM=1|0                   the DPMI host offers virtual memory (default 1)\n"
         "PCSIM_SOUND=auto|none|wav:FILE      where sound goes (auto: the sound device if one opens)\n"
         "PCSIM_WAV_RATE=8000..96000          frames a second of a wav:FILE recording (44100)\n"
         "PCSIM_CLOCK=realtime|fast           pace virtual time by the host, or run unpaced\n"
         "PCSIM_KEYS=SCRIPT                   keys to type, e.g. 1.5:Esc,silent2:Esc,F10+LShift\n"
         "PCSIM_TIMEOUT=SECONDS               switch the machine off after this much virtual time (exit 124)\n"
         "PCSIM_MIXER_STATE=FILE|none         where the mixer chip's settings are kept between runs\n"
         "                                    (default $XDG_STATE_HOME/pcsim/mixer, else ~/.local/state/pcsim/mixer)\n"
         "PCSIM_TRACE=FILE                    log every port access, interrupt and DOS or BIOS call into FILE\n"
         "PCSIM_UNATTENDED_ESC=3600           unattended runs: Esc after a program ran this many seconds without a key\n"
         "A value that cannot be used is reported and the run ends with exit code 2.\n";
}

Settings Settings::fromProcessEnvironment() { return fromEnvironment(processEnvironment()); }

Settings Settings::fromEnvironment(const std::map<std::string, std::string>& env) {
  // Variables that are not set leave the defaults of Settings as they are.
  Settings s;
  // The first value that cannot be used is reported; the others are still read.
  auto reject = [&s](const char* name, const std::string& value, const std::string& expected) {
    // Only the first message is kept, so it names the first unusable variable in the order read
    // below.
    if (s.error.empty()) s.error = std::string(name) + ": '" + value + "' is not " + expected;
  };
  auto get = [&](const char* name) -> const std::string* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
  };
  // "0x200" for PCSIM_CONVENTIONAL_KB reads as 512 and is accepted; "700" is rejected as "a number
  // from 64 to 640".
  auto ranged = [&](const char* name, const std::string& value, long low, long high) -> std::optional<long> {
    auto n = number(value);
    if (n && *n >= low && *n <= high) return n;
    reject(name, value, "a number from " + std::to_string(low) + " to " + std::to_string(high));
    return std::nullopt;
  };
  if (auto v = get("PCSIM_CARD")) {
    if (same(*v, "none")) s.soundCard = SoundCardKind::none;
    else if (same(*v, "sb") || same(*v, "sb2") || same(*v, "sb20")) s.soundCard = SoundCardKind::soundBlaster20;
    else if (same(*v, "sbpro")) s.soundCard = SoundCardKind::soundBlasterPro;
    else if (same(*v, "sb16")) s.soundCard = SoundCardKind::soundBlaster16;
    else reject("PCSIM_CARD", *v, "one of sbpro, sb2, sb16, none");
  }
  if (auto v = get("PCSIM_SB_BASE")) {
    // The card answers on 16 ports from its base.
    if (auto n = ranged("PCSIM_SB_BASE", *v, 0x10, 0xFFF0)) s.soundBlasterBase = static_cast<std::uint16_t>(*n);
  }
  if (auto v = get("PCSIM_DSP_VERSION")) {
    // "3.02" or 0x302
    auto dot = v->find('.');
    std::optional<long> major, minor;
    if (dot != std::string::npos) {
      major = number(v->substr(0, dot));
      minor = number(v->substr(dot + 1));
    } else if (auto n = number(*v); n && *n >= 0 && *n <= 0xFFFF) {
      major = *n >> 8;
      minor = *n & 0xFF;
    }
    // Each part must fit a byte before the two are packed as major << 8 | minor.
    if (major && minor && *major >= 0 && *major <= 0xFF && *minor >= 0 && *minor <= 0xFF)
      s.dspVersion = static_cast<std::uint16_t>((*major << 8) | *minor);
    else
      reject("PCSIM_DSP_VERSION", *v, "a version such as 3.02 or 0x302");
  }
  if (auto v = get("PCSIM_VIDEO")) {
    if (same(*v, "mda")) s.video = VideoAdapter::mda;
    else if (same(*v, "cga")) s.video = VideoAdapter::cga;
    else if (same(*v, "ega")) s.video = VideoAdapter::ega;
    else if (same(*v, "vga")) s.video = VideoAdapter::vga;
    else reject("PCSIM_VIDEO", *v, "one of vga, ega, cga, mda");
  }
  if (auto v = get("PCSIM_MOUSE")) {
    // Several words mean off and several mean on; anything else is reported.
    if (same(*v, "0") || same(*v, "no") || same(*v, "off") || same(*v, "none")) s.mouse = false;
    else if (same(*v, "1") || same(*v, "yes") || same(*v, "on")) s.mouse = true;
    else reject("PCSIM_MOUSE", *v, "1 or 0");
  }
  if (auto v = get("PCSIM_CONVENTIONAL_KB")) {
    if (auto n = ranged("PCSIM_CONVENTIONAL_KB", *v, 64, 640)) s.conventionalKb = static_cast<std::uint32_t>(*n);
  }
  if (auto v = get("PCSIM_UPPER_KB")) {
    if (auto n = ranged("PCSIM_UPPER_KB", *v, 0, 192)) s.upperKb = static_cast<std::uint32_t>(*n);
  }
  if (auto v = get("PCSIM_HEAP_KB")) {
    // The bound keeps the product within 32 bits: (4 * 1024 * 1024 - 1) * 1024 is 4 GB less 1024
    // bytes.
    if (auto n = ranged("PCSIM_HEAP_KB", *v, 0, kLargestHeapKb)) s.programHeapBytes = static_cast<std::uint32_t>(*n) * 1024u;
  }
  if (auto v = get("PCSIM_SOUND")) {
    if (same(*v, "auto")) s.sound = "auto";
    else if (same(*v, "none")) s.sound = "none";
    else if (v->starts_with("wav:") && v->size() > 4) s.sound = *v;
    else reject("PCSIM_SOUND", *v, "auto, none or wav:FILE");
  }
  if (auto v = get("PCSIM_WAV_RATE")) {
    if (auto n = ranged("PCSIM_WAV_RATE", *v, 8000, 96000)) s.wavRateHz = static_cast<std::uint32_t>(*n);
  }
  if (auto v = get("PCSIM_CPU")) {
    // Plain comparison here, since the accepted values are digits only.
    if (*v == "286") s.cpu = 2;
    else if (*v == "386") s.cpu = 3;
    else if (*v == "486") s.cpu = 4;
    else reject("PCSIM_CPU", *v, "286, 386 or 486");
  }
  if (auto v = get("PCSIM_DPMI")) {
    if (same(*v, "none")) s.dpmi = DpmiMode::none;
    else if (same(*v, "real")) s.dpmi = DpmiMode::real;
    else if (same(*v, "v86")) s.dpmi = DpmiMode::v86;
    else reject("PCSIM_DPMI", *v, "none, real or v86");
  }
  if (auto v = get("PCSIM_DPMI_VERSION")) {
    // "0.90": the minor version is the decimal number after the dot, as DPMI counts it.
    bool read = false;
    auto dot = v->find('.');
    if (dot != std::string::npos) {
      // The minor part is taken as a plain decimal number: "0.90" gives 0x005A (90) and "1.0"
      // gives 0x0100.
      auto major = decimal(v->substr(0, dot)), minor = decimal(v->substr(dot + 1));
      if (major && minor && *major >= 0 && *major < 256 && *minor >= 0 && *minor < 100) {
        s.dpmiVersion = static_cast<std::uint16_t>((*major << 8) | *minor);
        read = true;
      }
    }
    // A missing dot and out-of-range parts both end here, so the flag records whether a version
    // was stored.
    if (!read) reject("PCSIM_DPMI_VERSION", *v, "a version such as 0.90 or 1.0");
  }
  if (auto v = get("PCSIM_DPMI_VM")) {
    if (same(*v, "0") || same(*v, "no") || same(*v, "off")) s.dpmiVirtualMemory = false;
    else if (same(*v, "1") || same(*v, "yes") || same(*v, "on")) s.dpmiVirtualMemory = true;
    else reject("PCSIM_DPMI_VM", *v, "1 or 0");
  }
  if (auto v = get("PCSIM_CLOCK")) {
    if (same(*v, "fast")) s.clock = ClockMode::fast;
    else if (same(*v, "realtime")) s.clock = ClockMode::realtime;
    else reject("PCSIM_CLOCK", *v, "realtime or fast");
  }
  // The key script is stored as given; this function does not check it.
  if (auto v = get("PCSIM_KEYS")) s.keyScript = *v;
  // The default path is set first so that PCSIM_MIXER_STATE can override it; "none" sets an empty
  // path, as does a missing home.
  s.mixerState = defaultMixerState(env);
  if (auto v = get("PCSIM_MIXER_STATE")) s.mixerState = same(*v, "none") ? std::string() : *v;
  if (auto v = get("PCSIM_TRACE")) s.traceFile = *v;
  if (auto v = get("PCSIM_TIMEOUT")) {
    // Sets timeoutSeconds only when the value is accepted, so an unset variable leaves its
    // default.
    if (auto seconds = positiveSeconds(*v)) s.timeoutSeconds = seconds;
    else reject("PCSIM_TIMEOUT", *v, "a number of seconds above 0");
  }
  if (auto v = get("PCSIM_UNATTENDED_ESC")) {
    // Only the number itself is stored.
    if (auto seconds = positiveSeconds(*v)) s.unattendedEscSeconds = *seconds;
    else reject("PCSIM_UNATTENDED_ESC", *v, "a number of seconds above 0");
  }
  // The settings come back even after a rejection; error holds the first message.
  return s;
}

}  // namespace pc
