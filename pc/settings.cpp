// Parsing of the PCSIM_ settings.
#include "pc/settings.h"

#include <cstdlib>
#include <strings.h>

extern char** environ;

namespace pc {

namespace {

std::optional<long> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<long> decimal(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) return std::nullopt;
  return std::strtol(text.c_str(), nullptr, 10);
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The user's state directory as the XDG rules name it (a relative XDG_STATE_HOME is ignored);
// without one, the mixer keeps nothing.
std::string defaultMixerState(const std::map<std::string, std::string>& env) {
  auto xdg = env.find("XDG_STATE_HOME");
  if (xdg != env.end() && xdg->second.starts_with('/')) return xdg->second + "/pcsim/mixer";
  auto home = env.find("HOME");
  if (home != env.end() && home->second.starts_with('/')) return home->second + "/.local/state/pcsim/mixer";
  return {};
}

}  // namespace

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> result;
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
         "PCSIM_CLOCK=realtime|fast           pace virtual time by the host, or run unpaced\n"
         "PCSIM_KEYS=SCRIPT                   keys to type, e.g. 1.5:Esc,silent2:Esc,F10+LShift\n"
         "PCSIM_TIMEOUT=SECONDS               switch the machine off after this much virtual time (exit 124)\n"
         "PCSIM_MIXER_STATE=FILE|none         where the mixer chip's settings are kept between runs\n"
         "                                    (default $XDG_STATE_HOME/pcsim/mixer, else ~/.local/state/pcsim/mixer)\n"
         "PCSIM_TRACE=FILE                    log every port access, interrupt and DOS or BIOS call into FILE\n";
}

Settings Settings::fromProcessEnvironment() { return fromEnvironment(processEnvironment()); }

Settings Settings::fromEnvironment(const std::map<std::string, std::string>& env) {
  Settings s;
  auto get = [&](const char* name) -> const std::string* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
  };
  if (auto v = get("PCSIM_CARD")) {
    if (same(*v, "none")) s.soundCard = SoundCardKind::none;
    else if (same(*v, "sb") || same(*v, "sb2") || same(*v, "sb20")) s.soundCard = SoundCardKind::soundBlaster20;
    else if (same(*v, "sbpro")) s.soundCard = SoundCardKind::soundBlasterPro;
    else if (same(*v, "sb16")) s.soundCard = SoundCardKind::soundBlaster16;
  }
  if (auto v = get("PCSIM_SB_BASE")) {
    if (auto n = number(*v)) s.soundBlasterBase = static_cast<std::uint16_t>(*n);
  }
  if (auto v = get("PCSIM_DSP_VERSION")) {
    // "3.02" or 0x302
    auto dot = v->find('.');
    if (dot != std::string::npos) {
      auto major = number(v->substr(0, dot)), minor = number(v->substr(dot + 1));
      if (major && minor) s.dspVersion = static_cast<std::uint16_t>((*major << 8) | *minor);
    } else if (auto n = number(*v)) {
      s.dspVersion = static_cast<std::uint16_t>(*n);
    }
  }
  if (auto v = get("PCSIM_VIDEO")) {
    if (same(*v, "mda")) s.video = VideoAdapter::mda;
    else if (same(*v, "cga")) s.video = VideoAdapter::cga;
    else if (same(*v, "ega")) s.video = VideoAdapter::ega;
    else if (same(*v, "vga")) s.video = VideoAdapter::vga;
  }
  if (auto v = get("PCSIM_MOUSE")) s.mouse = !(same(*v, "0") || same(*v, "no") || same(*v, "off") || same(*v, "none"));
  if (auto v = get("PCSIM_CONVENTIONAL_KB")) {
    if (auto n = number(*v); n && *n >= 64 && *n <= 640) s.conventionalKb = static_cast<std::uint32_t>(*n);
  }
  if (auto v = get("PCSIM_UPPER_KB")) {
    if (auto n = number(*v); n && *n >= 0 && *n <= 192) s.upperKb = static_cast<std::uint32_t>(*n);
  }
  if (auto v = get("PCSIM_HEAP_KB")) {
    if (auto n = number(*v); n && *n >= 0 && *n <= 4 * 1024 * 1024) s.programHeapBytes = static_cast<std::uint32_t>(*n) * 1024u;
  }
  if (auto v = get("PCSIM_CPU")) {
    if (*v == "286") s.cpu = 2;
    else if (*v == "386") s.cpu = 3;
    else if (*v == "486") s.cpu = 4;
  }
  if (auto v = get("PCSIM_DPMI")) {
    if (same(*v, "none")) s.dpmi = DpmiMode::none;
    else if (same(*v, "real")) s.dpmi = DpmiMode::real;
    else if (same(*v, "v86")) s.dpmi = DpmiMode::v86;
  }
  if (auto v = get("PCSIM_DPMI_VERSION")) {
    // "0.90": the minor version is the decimal number after the dot, as DPMI counts it.
    auto dot = v->find('.');
    if (dot != std::string::npos) {
      auto major = decimal(v->substr(0, dot)), minor = decimal(v->substr(dot + 1));
      if (major && minor && *major >= 0 && *major < 256 && *minor >= 0 && *minor < 100)
        s.dpmiVersion = static_cast<std::uint16_t>((*major << 8) | *minor);
    }
  }
  if (auto v = get("PCSIM_DPMI_VM")) s.dpmiVirtualMemory = !(same(*v, "0") || same(*v, "no") || same(*v, "off"));
  if (auto v = get("PCSIM_SOUND")) s.sound = *v;
  if (auto v = get("PCSIM_CLOCK")) {
    if (same(*v, "fast")) s.clock = ClockMode::fast;
    else if (same(*v, "realtime")) s.clock = ClockMode::realtime;
  }
  if (auto v = get("PCSIM_KEYS")) s.keyScript = *v;
  s.mixerState = defaultMixerState(env);
  if (auto v = get("PCSIM_MIXER_STATE")) s.mixerState = same(*v, "none") ? std::string() : *v;
  if (auto v = get("PCSIM_TRACE")) s.traceFile = *v;
  if (auto v = get("PCSIM_TIMEOUT")) {
    char* end = nullptr;
    double seconds = std::strtod(v->c_str(), &end);
    if (end && *end == '\0' && seconds > 0) s.timeoutSeconds = seconds;
  }
  return s;
}

}  // namespace pc
