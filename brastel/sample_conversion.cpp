// MOD sample records to FAR sample map and records.
#include "brastel/sample_conversion.h"

#include <algorithm>

namespace brastel {

namespace {

// Stores `value` little-endian, lowest byte at `offset`, filling four bytes.
void put32(std::array<std::uint8_t, formats::far::kSampleRecordBytes>& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Byte offsets of the fields in a FAR sample record; the name is copied in from offset 0.
constexpr std::size_t kLengthOffset = 32;
constexpr std::size_t kFinetuneOffset = 36;
constexpr std::size_t kVolumeOffset = 37;
constexpr std::size_t kRepeatStartOffset = 38;
constexpr std::size_t kRepeatEndOffset = 42;
constexpr std::size_t kSampleTypeOffset = 46;
constexpr std::size_t kLoopModeOffset = 47;
constexpr std::uint8_t kLoopOn = 8;
// A repeat that ends before byte 5 leaves the loop mode at 0.
constexpr std::uint32_t kShortestLoopEnd = 5;

}  // namespace

// Only the first name byte is looked at, so a name starting with a zero byte counts as no name.
bool isPresent(const ModSample& sample) { return sample.lengthWords > 0 || sample.name[0] != 0; }

std::array<std::uint8_t, formats::far::kSampleMapBytes> buildSampleMap(const ModHeader& mod) {
  std::array<std::uint8_t, formats::far::kSampleMapBytes> map{};
  for (int number = 1; number <= formats::mod::kSampleCount; ++number) {
    if (!isPresent(mod.sample(number))) continue;
    const int slot = number - 1;
    // Example: MOD sample 10 is slot 9, so bit 1 of byte 1 is set.
    map[static_cast<std::size_t>(slot / 8)] |= static_cast<std::uint8_t>(1u << (slot % 8));
  }
  return map;
}

std::uint8_t farSampleVolume(std::uint8_t modVolume) {
  // The two nibbles of the MOD volume trade places before scaling: 33 (0x21) gives (1 × 16 + 2) ×
  // 4 − 1 = 71.
  return static_cast<std::uint8_t>(((modVolume & 0x0F) * 16 + (modVolume >> 4)) * 4 - 1);
}

std::array<std::uint8_t, formats::far::kSampleRecordBytes> buildSampleRecord(const ModSample& sample) {
  std::array<std::uint8_t, formats::far::kSampleRecordBytes> out{};
  std::copy(sample.name.begin(), sample.name.end(), out.begin());  // the other 10 name bytes stay 0
  put32(out, kLengthOffset, lengthBytes(sample));
  out[kFinetuneOffset] = 0;
  out[kVolumeOffset] = farSampleVolume(sample.volume);
  // The MOD counts loop start and length in 2-byte words; the FAR record wants byte positions and
  // an end rather than a length.
  const std::uint32_t repeatStart = std::uint32_t{sample.loopStartWords} * 2;
  std::uint32_t repeatLength = std::uint32_t{sample.loopLengthWords} * 2;
  if (repeatStart == 0 && repeatLength == 2) repeatLength = 0;  // the MOD way of saying "no loop"
  const std::uint32_t repeatEnd = repeatStart + repeatLength;
  put32(out, kRepeatStartOffset, repeatStart);
  put32(out, kRepeatEndOffset, repeatEnd);
  out[kSampleTypeOffset] = 0;
  out[kLoopModeOffset] = repeatEnd >= kShortestLoopEnd ? kLoopOn : 0;
  return out;
}

}  // namespace brastel
