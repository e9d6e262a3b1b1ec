// MOD reader, the last row of the reader table: it has no reliable signature, so it accepts
// any file whose order table is plausible. The signature at 1080 selects channels and form.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/mod_effect.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "formats/byte_reader.h"
#include "formats/mod_layout.h"

namespace brellix {

namespace {

namespace mod = formats::mod;
using formats::fieldAt;
using formats::textAt;
using formats::be16At;
using formats::byteAt;

struct Variant {
  FormatId formatId;
  std::uint8_t channels;
  bool fifteenSamples;
  // "FLT8": each 8-channel pattern is stored as two 4-channel halves (channels 1-4, then
  // 5-8), and the order table counts halves.
  bool storedInHalves = false;
};

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// The file size of a 31-sample MOD whose patterns hold `channels` channels: header, every
// pattern the 128 order entries reach, and the sample data the records announce.
std::uint64_t sizeWithChannels(const HeaderBuffer& header, unsigned channels) {
  auto orders = headerRecord<mod::kOrderTableOffset, mod::kOrderEntries>(header);
  const std::uint64_t patterns = *std::max_element(orders.begin(), orders.end()) + 1u;
  std::uint64_t sampleBytes = 0;
  for (int i = 0; i < mod::kSampleCount; ++i) {
    const std::size_t record = mod::kSampleRecordsOffset + mod::kSampleRecordBytes * static_cast<std::size_t>(i);
    sampleBytes += 2u * ((header[record + mod::sample::kLengthOffset] << 8) | header[record + mod::sample::kLengthOffset + 1]);
  }
  return mod::kPatternDataOffset + patterns * mod::kRowsPerPattern * mod::kNoteBytes * channels + sampleBytes;
}

Variant variantOf(const HeaderBuffer& header, std::string_view fileExt, std::uint32_t fileSize) {
  auto signature = headerRecord<mod::kSignatureOffset, mod::kSignatureBytes>(header);
  // "M&K!" is written by some trackers for the same layout as "M.K.". Such a file is an
  // 8-channel one in a .WOW file, and also under any name when its size is exactly that of
  // 8 channels (read as 4 channels its patterns would play as noise).
  if (textAt<0>(signature, mod::kSignatureMK) || textAt<0>(signature, mod::kSignatureMAndK)) {
    if (sameLetters(fileExt, mod::kWowExtension) || fileSize == sizeWithChannels(header, 8)) return {FormatId::modWow, 8, false};
    return {FormatId::modMK, 4, false};
  }
  if (textAt<0>(signature, mod::kSignatureFLT4)) return {FormatId::modFLT4, 4, false};
  if (textAt<0>(signature, mod::kSignatureFLT8)) return {FormatId::modMultiChannel, 8, false, true};
  if (textAt<0>(signature, mod::kSignature6CHN)) return {FormatId::modMultiChannel, 6, false};
  if (textAt<0>(signature, mod::kSignature8CHN)) return {FormatId::modMultiChannel, 8, false};
  return {FormatId::mod15Samples, 4, true};
}

// Moves song length, restart byte and orders of the 15-sample form to their 31-sample places
// and blanks sample records 16..31.
void widenFifteenSampleHeader(HeaderBuffer& header) {
  constexpr std::size_t moved = mod::kOrderTableOffset + mod::kOrderEntries - mod::kSongLengthOffset;
  std::memmove(header.data() + mod::kSongLengthOffset, header.data() + mod::kOldSongLengthOffset, moved);
  std::memset(header.data() + mod::kOldSongLengthOffset, 0, mod::kSongLengthOffset - mod::kOldSongLengthOffset);
}

bool plausible(const HeaderBuffer& header) {
  auto orders = headerRecord<mod::kOrderTableOffset, mod::kOrderEntries>(header);
  if (std::any_of(orders.begin(), orders.end(), [](std::uint8_t p) { return p >= 64; })) return false;
  return header[mod::kSongLengthOffset] <= 128 && header[mod::kRestartOffset] <= 128;
}

// Channel that plays a copy of channel c (1..4) in mono mode, on the opposite side.
constexpr std::array<int, 5> kDoubledChannel = {0, 6, 5, 8, 7};

Cell decodeNote(const std::uint8_t* note, int row, Pattern& pattern) {
  Cell cell;
  cell.period = static_cast<std::uint16_t>(((note[0] & 0x07) << 8) | note[1]);
  cell.instrument = static_cast<std::uint8_t>((note[0] & 0x10) | (note[2] >> 4));
  EffectCode code = translateModEffect(note[2] & 0x0F, note[3], row, pattern);
  cell.effect = code.effect;
  cell.parameter = code.parameter;
  return cell;
}

// Where the note of channel c (1-based) in row r lies in one pattern's bytes.
std::size_t noteOffset(int row, int c, std::uint8_t channels, bool storedInHalves) {
  if (!storedInHalves) return (std::size_t(row) * channels + std::size_t(c - 1)) * mod::kNoteBytes;
  constexpr int kHalfChannels = 4;
  const std::size_t half = std::size_t((c - 1) / kHalfChannels);
  const std::size_t halfBytes = std::size_t{mod::kRowsPerPattern} * kHalfChannels * mod::kNoteBytes;
  return half * halfBytes + (std::size_t(row) * kHalfChannels + std::size_t((c - 1) % kHalfChannels)) * mod::kNoteBytes;
}

// Reads patterns 1..patternCount, each channel into a track of its own. A failure stops the
// patterns; the last pattern read still gets its doubled channels.
ReadResult readPatterns(Module& module, ModuleStream& stream, int patternCount, bool storedInHalves) {
  const std::uint8_t channels = module.channelCount;
  const PlayerSettings& settings = module.settings();
  std::vector<std::uint8_t> data(std::size_t{channels} * mod::kRowsPerPattern * mod::kNoteBytes);
  std::uint16_t nextTrack = 1;
  Pattern* last = nullptr;
  ReadResult result;
  for (int p = 1; p <= patternCount && !result.failed(); ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) {
      result = LoadState::outOfMemory;
      break;
    }
    last = pattern;
    pattern->setRowCount(mod::kRowsPerPattern);
    pattern->setChannelCount(channels);
    stream.read(data.data(), static_cast<std::uint32_t>(data.size()));
    if (!stream.ok()) {
      result = LoadState::streamFailed;
      break;
    }
    for (int c = 1; c <= channels; ++c) {
      TrackCells cells{};
      for (int r = 0; r < mod::kRowsPerPattern; ++r) {
        cells[r] = decodeNote(&data[noteOffset(r, c, channels, storedInHalves)], r, *pattern);
      }
      const std::uint16_t t = nextTrack++;
      result = buildTrack(module, t, cells);
      if (result.failed()) break;
      pattern->setTrackNumber(c, t);
      if (channels == 4 && (settings.monoMode || (settings.spatialMode && c <= 2))) {
        pattern->setTrackNumber(kDoubledChannel[c], t);
      }
    }
  }
  if (channels == 4 && last) {
    if (settings.monoMode) last->setChannelCount(8);
    else if (settings.spatialMode) last->setChannelCount(6);
    module.channelCount = last->channelCount();
  }
  return result;
}

// Samples 1..31 in turn; a sample cut short by the file's end or without memory does not stop
// the ones after it, and the latest such failure is the result.
ReadResult readSamples(Module& module, ModuleStream& stream, const HeaderBuffer& header) {
  ReadResult result;
  for (int i = 1; i <= mod::kSampleCount; ++i) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    auto record = std::span<const std::uint8_t, mod::kSampleRecordBytes>(
        header.data() + mod::kSampleRecordsOffset + mod::kSampleRecordBytes * (i - 1), mod::kSampleRecordBytes);
    if (!sample->setName(fixedText(fieldAt<mod::sample::kNameOffset, mod::sample::kNameBytes>(record), mod::sample::kNameBytes))) {
      return LoadState::outOfMemory;
    }
    std::uint32_t length = be16At<mod::sample::kLengthOffset>(record) * 2u;
    if (stream.remaining() < length) {
      length = stream.remaining();
      result = LoadState::streamFailed;
    }
    if (length == 0) continue;

    SampleHeader h;
    h.length = length;
    h.loopStart = be16At<mod::sample::kLoopStartOffset>(record) * 2u;
    h.loopLength = be16At<mod::sample::kLoopLengthOffset>(record) * 2u;
    if (h.loopLength > length) h.loopLength = length;
    if (h.loopStart + h.loopLength > length) h.loopStart = length - h.loopLength;  // moved, not cut
    h.volume = std::min<std::uint8_t>(byteAt<mod::sample::kVolumeOffset>(record), 64);
    if (ReadResult data = loadSampleData(module, stream, h, SampleKind::signed8); data.failed()) result = data;
    if (!sample->setHeader(&h)) result = LoadState::outOfMemory;
  }
  return result;
}

}  // namespace

ReadResult readMod(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  stream.seek(mod::kPatternDataOffset);
  const Variant variant = variantOf(header, module.fileExt(), stream.getSize());
  module.formatId = variant.formatId;
  if (variant.fifteenSamples) {
    widenFifteenSampleHeader(header);
    stream.seek(mod::kOldPatternDataOffset);
  }

  if (!plausible(header)) return LoadState::unreadable;

  module.setTitle(fixedText(headerRecord<mod::kTitleOffset, mod::kTitleBytes>(header), mod::kTitleBytes));
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.channelCount = variant.channels;

  auto orders = headerRecord<mod::kOrderTableOffset, mod::kOrderEntries>(header);
  // Pattern numbers become 1-based; in a file stored in halves an entry names a half, and
  // the two halves 2n and 2n + 1 are pattern n.
  for (std::uint8_t& entry : orders) entry = static_cast<std::uint8_t>((variant.storedInHalves ? entry / 2 : entry) + 1);
  module.songLength = header[mod::kSongLengthOffset];
  module.restartOrder = header[mod::kRestartOffset];
  for (int k = 1; k <= module.songLength; ++k) module.setPatternNumberAt(k, orders[k - 1]);

  if (ReadResult patterns = readPatterns(module, stream, *std::max_element(orders.begin(), orders.end()), variant.storedInHalves);
      patterns.failed())
    return patterns;
  if (ReadResult samples = readSamples(module, stream, header); samples.failed()) return samples;

  std::array<std::uint8_t, mod::kTrailerMark.size()> mark{};
  stream.read(mark.data(), static_cast<std::uint32_t>(mark.size()));
  if (stream.ok() && mark == mod::kTrailerMark) {
    std::uint8_t tag = 0;
    stream.read(&tag, 1);  // carries no meaning for playback
    module.formatId = FormatId::modWithTrailer;
  }
  return LoadState::loaded;
}

}  // namespace brellix
