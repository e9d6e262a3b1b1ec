// Field access on the MOD header block and the choice of its pattern layout.
#include "brastel/mod_header.h"

#include <algorithm>
#include <cctype>

#include "formats/record_fields.h"

namespace brastel {

// A fixed-length view into `bytes`, with no terminator. It is valid only while this header lives.
std::string_view ModHeader::signature() const {
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + formats::mod::kSignatureOffset), formats::mod::kSignatureBytes);
}

std::span<const std::uint8_t, formats::mod::kTitleBytes> ModHeader::title() const {
  return std::span<const std::uint8_t, formats::mod::kTitleBytes>(bytes.data(), formats::mod::kTitleBytes);
}

std::span<const std::uint8_t, formats::mod::kOrderEntries> ModHeader::orders() const {
  return std::span<const std::uint8_t, formats::mod::kOrderEntries>(bytes.data() + formats::mod::kOrderTableOffset, formats::mod::kOrderEntries);
}

ModSample ModHeader::sample(int number) const {
  namespace mod = formats::mod;
  namespace field = formats::mod::sample;
  // Sample 1 starts at kSampleRecordsOffset, and each later number is one record further on. There
  // is no range check, so the caller must pass 1 to 31.
  const std::span<const std::uint8_t, mod::kSampleRecordBytes> record(
      bytes.data() + mod::kSampleRecordsOffset + mod::kSampleRecordBytes * static_cast<std::size_t>(number - 1), mod::kSampleRecordBytes);
  ModSample s;
  const auto name = formats::fieldAt<field::kNameOffset, field::kNameBytes>(record);
  std::copy(name.begin(), name.end(), s.name.begin());
  // Lengths and loop values stay in 16-bit words, read big-endian. They are not converted to bytes
  // here.
  s.lengthWords = formats::be16At<field::kLengthOffset>(record);
  s.finetune = formats::byteAt<field::kFinetuneOffset>(record);
  s.volume = formats::byteAt<field::kVolumeOffset>(record);
  s.loopStartWords = formats::be16At<field::kLoopStartOffset>(record);
  s.loopLengthWords = formats::be16At<field::kLoopLengthOffset>(record);
  return s;
}

std::uint8_t ModHeader::highestPattern() const {
  auto all = orders();
  // The order span has a fixed size and is never empty, so dereferencing the result of max_element
  // is always valid.
  return *std::max_element(all.begin(), all.end());
}

void ModHeader::rewriteFifteenSample() {
  // The source block (470..599) lies wholly before the target (950..1079): a plain copy.
  std::copy_n(bytes.begin() + formats::mod::kOldSongLengthOffset, formats::mod::kOldSongBytes, bytes.begin() + formats::mod::kSongLengthOffset);
  // The fill must come after the copy, or the moved bytes would be zeros. It clears everything
  // from the old song length up to the new one, including sample records 16 to 31.
  std::fill(bytes.begin() + formats::mod::kOldSongLengthOffset, bytes.begin() + formats::mod::kSongLengthOffset, std::uint8_t{0});
}

ModLayout layoutOf(const ModHeader& header, bool wowFile) {
  std::string_view signature = header.signature();
  // Signatures are compared exactly, case included. Any other four bytes fall through to the
  // 15-sample layout.
  if (signature == formats::mod::kSignatureMK) return ModLayout{wowFile ? 8 : 4, false};
  if (signature == formats::mod::kSignatureFLT4) return ModLayout{4, false};
  if (signature == formats::mod::kSignature6CHN) return ModLayout{6, false};
  if (signature == formats::mod::kSignature8CHN) return ModLayout{8, false};
  return ModLayout{4, true};
}

bool hasWowExtension(std::string_view path) {
  // A path shorter than four characters cannot end in the extension.
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  // Compares the last four characters upper-cased: "SONG.wow" matches, while "SONG.wo" and
  // "SONGwow" do not.
  for (std::size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(tail[i])) != formats::mod::kWowExtension[i]) return false;
  return true;
}

}  // namespace brastel
