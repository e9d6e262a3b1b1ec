// FAR header fields, offset by offset.
#include "brastel/far_header.h"

#include <algorithm>
#include <string_view>

#include "console/number_text.h"

namespace brastel {

namespace {

// Little-endian: 4098 (0x1002) puts 0x02 at `offset` and 0x10 at `offset + 1`.
void put16(std::array<std::uint8_t, kFarHeaderBytes>& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

using namespace formats::far;

// Offsets past the converter's 20-byte song text.
constexpr std::size_t kOrdersOffset = kSongTextOffset + kFarSongTextBytes;
// These fields are counted from the end of the song text, so their offsets move with
// kFarSongTextBytes. The static_assert pins them for a 20-byte text.
constexpr std::size_t kPatternCountOffset = kOrdersOffset + kPatternCountAfterText;
constexpr std::size_t kSongLengthOffset = kOrdersOffset + kSongLengthAfterText;
constexpr std::size_t kLoopToOffset = kOrdersOffset + kLoopToAfterText;
static_assert(kOrdersOffset == 118 && kLoopToOffset == 376);

constexpr std::uint8_t kVersion = 0x10;
constexpr std::uint8_t kDefaultTempo = 4;
constexpr std::uint8_t kLeftPan = 2;
constexpr std::uint8_t kRightPan = 13;

}  // namespace

std::array<std::uint8_t, kFarHeaderBytes> buildFarHeader(const ModHeader& mod, std::uint8_t highestPattern) {
  // Starting from all zeros leaves every field not written below at 0, including unused orders and
  // pattern lengths.
  std::array<std::uint8_t, kFarHeaderBytes> out{};
  std::copy(kSignature.begin(), kSignature.end(), out.begin());
  auto title = mod.title();
  std::copy(title.begin(), title.end(), out.begin() + kSongNameOffset);  // the other 20 stay 0
  out[kTextEndOffset] = 0x0D;
  out[kTextEndOffset + 1] = 0x0A;
  out[kTextEndOffset + 2] = 0x1A;
  put16(out, kHeaderLengthOffset, static_cast<std::uint16_t>(kFarHeaderBytes));
  out[kVersionOffset] = kVersion;
  std::fill_n(out.begin() + kChannelMapOffset, kChannels, std::uint8_t{1});
  out[kEditingStateOffset + 2] = 4;
  out[kDefaultTempoOffset] = kDefaultTempo;
  // Channels alternate between the two pan values: even channels take 2 and odd channels take 13.
  for (unsigned channel = 0; channel < kChannels; ++channel)
    out[kPanningOffset + static_cast<std::size_t>(channel)] = channel % 2 == 0 ? kLeftPan : kRightPan;
  put16(out, kSongTextLengthOffset, static_cast<std::uint16_t>(kFarSongTextBytes));
  // Song text: a zero byte, then the maker text from position 1 on, then zeros.
  console::charactersIntoArray(kMakerText, std::span<std::uint8_t>(out.data() + kSongTextOffset, kFarSongTextBytes));
  auto orders = mod.orders();
  std::copy(orders.begin(), orders.end(), out.begin() + kOrdersOffset);  // the other 128 stay 0
  // One more than the highest pattern used: orders naming patterns 0 to 5 give 6.
  out[kPatternCountOffset] = static_cast<std::uint8_t>(highestPattern + 1);
  out[kSongLengthOffset] = mod.songLength();
  out[kLoopToOffset] = 0;
  // The loop variable is an int, so a highest pattern of 255 still ends the loop. With highest
  // pattern 5, six entries are written at offsets 377, 379 and so on up to 387.
  for (int pattern = 0; pattern <= highestPattern; ++pattern)
    put16(out, kFarPatternLengthTableOffset + 2 * static_cast<std::size_t>(pattern), formats::far::patternLength(kFarRowsPerPattern));
  return out;
}

}  // namespace brastel
