// The order list, packed patterns and instruments of S3M modules, shared by both header layouts.
#include "brellix/readers/s3m_body.h"

#include <algorithm>
#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "formats/s3m_layout.h"

namespace brellix {

namespace {

using namespace formats::s3m;
using formats::ByteReader;
using formats::byteAt;
using formats::fieldAt;
using formats::le16At;
using formats::le32At;

constexpr std::uint8_t kEarlyNoteRaise = 0x20;  // early note bytes are two octaves lower
constexpr int kMaxChannels = 16;
constexpr std::uint32_t kParagraph = kParagraphBytes;

// The song ends with its last order that names a pattern; entries before firstOrder are cleared.
void trimOrders(Module& module) {
  while (module.songLength > 1 && module.patternNumberAt(module.songLength) == 0) --module.songLength;
  for (int order = 1; order < module.firstOrder; ++order) module.setPatternNumberAt(order, 0);
}

bool orderNamesPattern(const Module& module, int pattern) {
  for (int order = 1; order <= module.songLength; ++order) {
    if (module.patternNumberAt(order) == pattern) return true;
  }
  return false;
}

// A packed pattern decoded into one column of cells per channel.
struct PackedCells {
  std::array<TrackCells, kMaxChannels> channels{};
  int highestEventChannel = 0;  // 0-based, over every event of every channel
};

PackedCells unpack(S3mLoad& load, std::span<const std::uint8_t> packed) {
  PackedCells result;
  ByteReader reader(packed);
  int row = 0;
  while (row < kRows) {
    const auto flag = reader.u8();
    if (!flag) break;
    if (*flag == 0) {
      ++row;
      continue;
    }
    const int channel = *flag & kFlagChannel;
    std::optional<std::uint8_t> note, instrument, volume, command, info;
    if (*flag & kFlagNote) {
      note = reader.u8();
      instrument = reader.u8();
    }
    if (*flag & kFlagVolume) volume = reader.u8();
    if (*flag & kFlagCommand) {
      command = reader.u8();
      info = reader.u8();
    }
    // An event cut off by the end of the data is dropped, and so is the rest.
    if ((*flag & kFlagNote && !instrument) || (*flag & kFlagVolume && !volume) || (*flag & kFlagCommand && !info)) break;
    result.highestEventChannel = std::max(result.highestEventChannel, channel);
    if (channel >= kMaxChannels) continue;

    Cell& cell = result.channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(row)];
    if (note) {
      const auto n = static_cast<std::uint8_t>(load.layout == S3mLayout::early ? *note + kEarlyNoteRaise : *note);
      const int octave = n >> 4, semitone = n & 15;
      if (octave >= 2 && octave <= 9 && semitone <= 11) cell.period = periodOfNote((octave - 2) * 12 + semitone);
      cell.instrument = *instrument;
      if (*instrument != 0) load.usedInstruments[*instrument] = true;
    }
    if (volume) cell.volume = static_cast<std::uint8_t>(std::min(*volume + 1, 64));
    if (command) {
      const EffectCode code = translateS3mEffect(*command, *info, load.layout);
      cell.effect = code.effect;
      cell.parameter = code.parameter;
    }
    // Every channel that carries an event plays, also one with only commands (a speed or a
    // jump there must not be lost).
    if (cell != Cell{}) load.highestUsedChannel = std::max(load.highestUsedChannel, channel + 1);
  }
  return result;
}

std::optional<std::vector<std::uint8_t>> readPacked(ModuleStream& stream, const S3mLoad& load) {
  const bool lengthWord = load.layout == S3mLayout::usual || load.earlyVersion > early::kLastVersionWithoutLengthWord;
  if (!lengthWord) {
    // Without a length word the data runs to its 64th row end; a pattern near the end of
    // the file holds fewer than the 5000 bytes the tracker reserves.
    if (stream.remaining() == 0) return std::nullopt;
    return readUpTo(stream, kMaxPackedBytes);
  }
  const auto word = readBytes(stream, 2);
  if (!word) return std::nullopt;
  const std::uint32_t length = static_cast<std::uint32_t>((*word)[0] | ((*word)[1] << 8));
  return readBytes(stream, std::min(length > 2 ? length - 2 : 0, kMaxPackedBytes));
}

ReadResult readS3mPatterns(Module& module, ModuleStream& stream, S3mLoad& load) {
  std::uint16_t nextTrack = 1;
  const int count = static_cast<int>(std::min<std::size_t>(load.patternParagraphs.size(), kOrderMarker));
  for (int p = 1; p <= count; ++p) {
    if (!orderNamesPattern(module, p)) continue;
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    pattern->setRowCount(kRows);
    pattern->setChannelCount(module.channelCount);
    // Paragraph 0 would be the file header: such a pattern has no data and stays empty.
    const std::uint16_t paragraph = load.patternParagraphs[static_cast<std::size_t>(p - 1)];
    if (paragraph == 0) continue;
    stream.seek(std::uint32_t{paragraph} * kParagraph);
    const auto packed = readPacked(stream, load);
    if (!packed) return LoadState::streamFailed;
    const PackedCells cells = unpack(load, *packed);
    const int channels = std::min<int>({cells.highestEventChannel + 1, module.channelCount, kMaxChannels});
    for (int c = 1; c <= channels; ++c) {
      const TrackCells& track = cells.channels[static_cast<std::size_t>(c - 1)];
      for (int r = 0; r < kRows; ++r) {
        const Cell& cell = track[static_cast<std::size_t>(r)];
        if (endsPattern(cell.effect) && pattern->rowCount() > r + 1) pattern->setRowCount(static_cast<std::uint8_t>(r + 1));
      }
      const std::uint16_t number = nextTrack++;
      if (ReadResult built = buildTrack(module, number, track); built.failed()) return built;
      pattern->setTrackNumber(c, number);
    }
  }
  return {};
}

ReadResult readS3mInstruments(Module& module, ModuleStream& stream, const S3mLoad& load) {
  const std::uint16_t numerator = load.layout == S3mLayout::usual ? 8363 : 8448;
  const std::size_t count = load.instrumentParagraphs.size();
  ReadResult result;
  for (std::size_t i = 1; i <= count; ++i) {
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    const std::uint16_t paragraph = load.instrumentParagraphs[i - 1];
    if (paragraph == 0) continue;  // no record (paragraph 0 is the file header)
    stream.seek(std::uint32_t{paragraph} * kParagraph);
    const auto bytes = readBytes(stream, kInstrumentBytes);
    if (!bytes) return LoadState::streamFailed;
    const auto record = std::span<const std::uint8_t, kInstrumentBytes>(bytes->data(), kInstrumentBytes);
    if (byteAt<instrument::kTypeOffset>(record) != instrument::kSampleType) continue;
    sample->setName(fixedText(fieldAt<instrument::kNameOffset, instrument::kNameBytes>(record), instrument::kNameBytes));

    SampleHeader header;
    const bool used = i < load.usedInstruments.size() && load.usedInstruments[i];
    header.length = used ? le32At<instrument::kLengthOffset>(record) : 0;
    if (header.length == 0) continue;
    if (byteAt<instrument::kFlagsOffset>(record) != 0) setLoopFromEnd(header, le32At<instrument::kLoopBeginOffset>(record), le32At<instrument::kLoopEndOffset>(record));
    header.volume = std::min<std::uint8_t>(byteAt<instrument::kVolumeOffset>(record), 64);
    header.rateNumerator = numerator;
    // A rate of 0 would divide by zero when the period is scaled; such a sample plays unscaled.
    const std::uint16_t rate = le16At<instrument::kRateOffset>(record);
    header.rateDenominator = rate != 0 ? rate : numerator;
    limitLoop(header);

    stream.seek(std::uint32_t{le16At<instrument::kDataParagraphOffset>(record)} * kParagraph);
    const bool packed = byteAt<instrument::kPackOffset>(record) == instrument::kPackedDelta4;
    const SampleKind kind = packed ? SampleKind::packedDelta4 : SampleKind::detect;
    if (cutToFile(header, stream, kind)) result.keep(LoadState::streamFailed);
    if (header.length == 0) continue;
    result.keep(loadSampleData(module, stream, header, kind));
    if (!sample->setHeader(&header)) return LoadState::outOfMemory;
  }
  return result;
}

}  // namespace

std::optional<std::vector<std::uint16_t>> readParagraphTable(ModuleStream& stream, std::uint32_t count) {
  const auto bytes = readBytes(stream, 2 * count);
  if (!bytes) return std::nullopt;
  std::vector<std::uint16_t> table(count);
  ByteReader reader(*bytes);
  for (auto& paragraph : table) paragraph = *reader.u16le();
  return table;
}

void setS3mOrders(Module& module, std::span<const std::uint8_t> orders, std::size_t stride) {
  const std::size_t count = stride ? orders.size() / stride : 0;
  // Orders past the table's capacity are not played.
  const std::size_t kept = std::min<std::size_t>(count, module.maxOrders);
  module.songLength = static_cast<std::uint16_t>(kept);
  for (std::size_t i = 0; i < kept; ++i) module.setPatternNumberAt(static_cast<int>(i + 1), static_cast<std::uint8_t>(orders[i * stride] + 1));
}

// Patterns first: they mark the instruments that are played, and only those get data.
ReadResult readS3mBody(Module& module, ModuleStream& stream, S3mLoad& load) {
  trimOrders(module);
  ReadResult result = readS3mPatterns(module, stream, load);
  if (!result.failed()) result = readS3mInstruments(module, stream, load);
  // Only the channels that events use play (unless memory ran out on the way).
  if (result.code() != LoadState::outOfMemory && load.highestUsedChannel < module.channelCount) {
    module.channelCount = static_cast<std::uint8_t>(load.highestUsedChannel);
  }
  return result;
}

EffectCode translateS3mEffect(std::uint8_t command, std::uint8_t info, S3mLayout layout) {
  const auto high = static_cast<std::uint8_t>(info >> 4);
  const auto low = static_cast<std::uint8_t>(info & 0x0F);
  switch (command) {
    case 1: return {effect::kSetSpeed, layout == S3mLayout::early ? high : info};  // A
    case 2: return {effect::kPositionJump, oneBasedOrder(info)};                  // B
    case 3: return {effect::kPatternBreak, info};                                 // C
    case 4:                                                                       // D
      if (info > 0xF0) return {effect::kFineVolumeDown, low};                     // DFx
      if (low == 0x0F && info > 0x0F) return {effect::kFineVolumeUp, high};       // DxF
      return {effect::kVolumeSlide, info};
    case 5: return info > 0xF0 ? EffectCode{effect::kFinePortaDown, low} : EffectCode{effect::kPortaDown, info};  // E
    case 6: return info > 0xF0 ? EffectCode{effect::kFinePortaUp, low} : EffectCode{effect::kPortaUp, info};      // F
    case 7: return {effect::kTonePorta, info};  // G
    case 8: return {effect::kVibrato, info};    // H
    case 10: return {effect::kArpeggio, info};  // J
    default: return {unrecognisedEffect(command), info};
  }
}

}  // namespace brellix
