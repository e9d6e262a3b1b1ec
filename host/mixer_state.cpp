// Reading and writing the mixer state file.
#include "host/mixer_state.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace host {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hexadecimal digits.
std::optional<std::uint8_t> hexByte(std::string_view text) {
  // Exactly two digits: "ff" gives 255, while "f" and "0ff" are refused.
  if (text.size() != 2) return std::nullopt;
  int high = hexDigit(text[0]), low = hexDigit(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

std::optional<std::array<std::uint8_t, 256>> MixerState::parse(std::string_view text, std::string& problem) {
  std::array<std::uint8_t, 256> registers{};
  std::array<bool, 256> seen{};
  // The signature must be followed by a newline.
  if (!text.starts_with(kSignature) || text.substr(kSignature.size(), 1) != "\n") {
    problem = "it does not start with \"" + std::string(kSignature) + "\"";
    return std::nullopt;
  }
  text.remove_prefix(kSignature.size() + 1);
  int lineNumber = 1;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    std::optional<std::uint8_t> index = hexByte(line.substr(0, 2));
    // A line must be exactly "II VV". A blank line or a CRLF line (six characters) is refused. A
    // final newline is fine, because the text is then empty and the loop ends.
    std::optional<std::uint8_t> value = line.size() == 5 && line[2] == ' ' ? hexByte(line.substr(3)) : std::nullopt;
    // Registers the chip does not keep are refused, and so is a register given twice.
    if (!index || !value || !pc::SoundBlasterMixer::isKeptRegister(*index) || seen[*index]) {
      problem = "line " + std::to_string(lineNumber) + " is not a register of the chip";
      return std::nullopt;
    }
    seen[*index] = true;
    registers[*index] = *value;
  }
  // Every kept register must appear.
  for (std::uint8_t index : pc::SoundBlasterMixer::kKeptRegisters)
    if (!seen[index]) {
      problem = "a register is missing";
      return std::nullopt;
    }
  return registers;
}

std::string MixerState::format(const pc::SoundBlasterMixer& mixer) {
  std::string text(kSignature);
  text += '\n';
  for (std::uint8_t index : pc::SoundBlasterMixer::kKeptRegisters) {
    char line[8];
    // Lowercase hex, two digits each, in kKeptRegisters order. "xx xx\n" plus the terminator fits
    // the 8 bytes.
    std::snprintf(line, sizeof line, "%02x %02x\n", index, mixer.reg(index));
    text += line;
  }
  return text;
}

MixerState::MixerState(pc::SoundBlasterMixer& mixer, std::string path) : mixer_(mixer), path_(std::move(path)) {
  std::error_code ec;
  // An error while checking existence counts as present, so a path that cannot be examined is
  // reported and marked foreign rather than written over later.
  if (std::filesystem::exists(path_, ec) || ec) {
    std::string problem;
    std::ifstream file(path_, std::ios::binary);
    std::string text;
    if (!std::filesystem::is_regular_file(path_, ec)) {
      problem = "it is not a file";
    } else if (std::filesystem::file_size(path_, ec) > kLargestFile || ec) {
      problem = ec ? ec.message() : "it is too large";
    } else if (!file) {
      problem = "it cannot be read";
    } else {
      std::ostringstream content;
      content << file.rdbuf();
      text = content.str();
    }
    std::optional<std::array<std::uint8_t, 256>> registers;
    if (problem.empty()) registers = parse(text, problem);
    if (registers) {
      for (std::uint8_t index : pc::SoundBlasterMixer::kKeptRegisters) mixer_.restore(index, (*registers)[index]);
    } else {
      // On any problem nothing is restored, the chip keeps its own values, and save never touches
      // the path.
      foreign_ = true;
      std::fprintf(stderr, "PCSIM_MIXER_STATE: %s is ignored and left as it is: %s\n", path_.c_str(), problem.c_str());
    }
  }
  // Taken after the restore, so save writes only when the registers changed during the run.
  atStart_ = format(mixer_);
}

bool MixerState::save() {
  if (foreign_) return true;
  std::string text = format(mixer_);
  // Unchanged registers mean no write, and a first run that never changes the levels creates no
  // file.
  if (text == atStart_) return true;
  std::filesystem::path path(path_);
  std::error_code ec;
  // A failure here stays in `ec`, so the rename is skipped and reported below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Written beside it and renamed over it, so a run that ends half-way leaves the old file.
  std::filesystem::path temporary = path;
  // The process id keeps two runs on the same path from sharing a temporary file.
  temporary += ".new" + std::to_string(::getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    if (!file) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The reason is taken first because remove overwrites `ec`.
    std::string reason = ec.message();
    std::filesystem::remove(temporary, ec);
    std::fprintf(stderr, "PCSIM_MIXER_STATE: the mixer's settings could not be kept in %s: %s\n", path_.c_str(), reason.c_str());
    return false;
  }
  // The next save compares against what was just written.
  atStart_ = text;
  return true;
}

}  // namespace host
