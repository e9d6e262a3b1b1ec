// Field access on the MOD header block and the choice of its pattern layout.
#include "brastel/mod_header.h"

#include <algorithm>
#include <cctype>

namespace brastel {

namespace {

std::uint16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

std::string_view ModHeader::signature() const {
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + kModSignatureOffset), 4);
}

std::span<const std::uint8_t, kModTitleBytes> ModHeader::title() const {
  return std::span<const std::uint8_t, kModTitleBytes>(bytes.data(), kModTitleBytes);
}

std::span<const std::uint8_t, kModOrderCount> ModHeader::orders() const {
  return std::span<const std::uint8_t, kModOrderCount>(bytes.data() + kModOrdersOffset, kModOrderCount);
}

ModSample ModHeader::sample(int number) const {
  const std::uint8_t* record = bytes.data() + 20 + kModSampleRecordBytes * static_cast<std::size_t>(number - 1);
  ModSample s;
  std::copy_n(record, kModSampleNameBytes, s.name.begin());
  s.lengthWords = bigEndian16(record + 22);
  s.finetune = record[24];
  s.volume = record[25];
  s.loopStartWords = bigEndian16(record + 26);
  s.loopLengthWords = bigEndian16(record + 28);
  return s;
}

std::uint8_t ModHeader::highestPattern() const {
  auto all = orders();
  return *std::max_element(all.begin(), all.end());
}

void ModHeader::rewriteFifteenSample() {
  // The source block (470..599) lies wholly before the target (950..1079): a plain copy.
  std::copy_n(bytes.begin() + kFifteenSampleSongOffset, kFifteenSampleSongBytes, bytes.begin() + kModSongLengthOffset);
  std::fill(bytes.begin() + 20 + 15 * kModSampleRecordBytes, bytes.begin() + kModSongLengthOffset, std::uint8_t{0});
}

ModLayout layoutOf(const ModHeader& header, bool wowFile) {
  std::string_view signature = header.signature();
  if (signature == "M.K.") return ModLayout{wowFile ? 8 : 4, false};
  if (signature == "FLT4") return ModLayout{4, false};
  if (signature == "6CHN") return ModLayout{6, false};
  if (signature == "8CHN") return ModLayout{8, false};
  return ModLayout{4, true};
}

bool hasWowExtension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  static constexpr std::string_view kWow = ".WOW";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(tail[i])) != kWow[i]) return false;
  return true;
}

}  // namespace brastel
