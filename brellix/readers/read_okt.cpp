// Reads OKT modules: "OKTASONG" followed by IFF-style chunks (a 4-character name, a 32-bit
// big-endian length, the data), each handed to the handler for its name.
#include "brellix/readers/read_okt.h"

#include <algorithm>
#include <string_view>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "formats/okt_layout.h"

namespace brellix {

namespace {

using namespace formats::okt;
using formats::ByteReader;
using formats::be16At;
using formats::be32At;
using formats::byteAt;
using formats::fieldAt;

constexpr std::uint32_t kMaxChunkBytes = 65000;  // what a handler is given of a longer chunk
constexpr std::uint32_t kMinPatternBody = kRowCountBytes + kNoteBytes;  // the row count and one note
constexpr int kMaxOrders = 256;
constexpr int kMaxChannels = 8;
constexpr int kMaxRows = 255;  // the model plays at most 255 rows of a pattern
constexpr int kOktNotes = 36;
constexpr std::uint16_t kMaxSbodSample = 256;
constexpr std::uint8_t kModE9 = 26;  // kept as MOD's E9 (retrigger), which the player does not act on

// Walks the chunks and keeps the counters that tie "PBOD" and "SBOD" chunks to patterns
// and samples in file order. A chunk that runs out of memory does not stop the walk; the
// walk's result says so.
class ChunkReader {
 public:
  ChunkReader(Module& module, ModuleStream& stream) : module_(module), stream_(stream) {}

  ReadResult walk() {
    stream_.seek(kChunksOffset);
    while (stream_.ok() && stream_.remaining() >= kChunkHeaderBytes) {
      const auto head = readBytes(stream_, kChunkHeaderBytes);
      if (!head) break;
      ByteReader reader(*head);
      const std::string_view name(reinterpret_cast<const char*>(head->data()), kChunkNameBytes);
      const std::uint32_t length = *reader.u32beAt(kChunkLengthOffset);
      if (length > stream_.remaining()) break;
      const std::uint32_t end = stream_.getPos() + length;
      result_.keep(dispatch(name, length));
      stream_.seek(end);
    }
    return result_;
  }

  // The module plays as many channels as its widest pattern holds.
  int channelCount() const { return largestChannelCount_; }

 private:
  ReadResult dispatch(std::string_view name, std::uint32_t length) {
    if (name == kSampleBody) return readSampleBody(length);
    const std::uint32_t handed = std::min(length, kMaxChunkBytes);
    if (name == kSampleRecords && handed % kSampleRecordBytes == 0) return readSampleRecords(handed);
    if (name == kSpeed && handed == 2) return readWord([this](std::uint16_t v) { module_.initialSpeed = static_cast<std::uint8_t>(v); });
    if (name == kSongLength && handed == 2) {
      // The order table holds 256 entries; a longer song would play past it.
      return readWord([this](std::uint16_t v) { module_.songLength = std::min<std::uint16_t>(v, kMaxOrders); });
    }
    if (name == kOrders) return readOrders(handed);
    if (name == kPatternBody) return readPatternBody(handed);
    return {};
  }

  template <class Apply>
  ReadResult readWord(Apply apply) {
    if (const auto bytes = readBytes(stream_, 2)) apply(static_cast<std::uint16_t>((*bytes)[0] << 8 | (*bytes)[1]));
    return {};
  }

  ReadResult readSampleRecords(std::uint32_t length) {
    const auto bytes = readBytes(stream_, length);
    if (!bytes) return {};
    ByteReader reader(*bytes);
    for (std::uint32_t i = 1; i <= length / kSampleRecordBytes; ++i) {
      const auto record = *reader.record<kSampleRecordBytes>();
      Sample* sample = module_.sampleAt(static_cast<std::uint16_t>(i));
      if (!sample) return LoadState::outOfMemory;
      SampleHeader header;
      header.length = be32At<sample::kLengthOffset>(record);
      header.loopStart = 2u * be16At<sample::kRepeatStartOffset>(record);
      header.loopLength = 2u * be16At<sample::kRepeatLengthOffset>(record);
      // The volume field is 0..64 in real files; anything louder is taken as 64.
      header.volume = std::min<std::uint8_t>(byteAt<sample::kVolumeOffset>(record), 64);
      limitLoop(header);
      if (!sample->setHeader(header.length > 0 ? &header : nullptr)) return LoadState::outOfMemory;
      sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes) + "  ");
    }
    return {};
  }

  ReadResult readOrders(std::uint32_t length) {
    const auto bytes = readBytes(stream_, std::min<std::uint32_t>(length, kMaxOrders));
    if (!bytes) return {};
    for (int order = 1; order <= kMaxOrders; ++order) {
      const std::size_t i = static_cast<std::size_t>(order - 1);
      module_.setPatternNumberAt(order, static_cast<std::uint8_t>((i < bytes->size() ? (*bytes)[i] : 0) + 1));
    }
    return {};
  }

  ReadResult readPatternBody(std::uint32_t length) {
    // Every body counts as a pattern, also one that is refused, so that the bodies after it
    // keep the numbers the order list gives them.
    const auto number = static_cast<std::uint16_t>(nextPattern_++);
    if (length < kMinPatternBody) return {};
    const auto bytes = readBytes(stream_, length);
    if (!bytes) return {};
    ByteReader reader(*bytes);
    const int rows = *reader.u16be();
    if (rows == 0) return {};  // a body without rows holds nothing (and its width is unknown)
    const int channels = static_cast<int>((length - kRowCountBytes) / (static_cast<std::uint32_t>(rows) * kNoteBytes));
    if (channels > kMaxChannels) return {};
    largestChannelCount_ = std::max(largestChannelCount_, channels);

    Pattern* pattern = module_.patternAt(number);
    if (!pattern) return LoadState::outOfMemory;
    const int playedRows = std::min(rows, kMaxRows);
    pattern->setRowCount(static_cast<std::uint8_t>(playedRows));
    pattern->setChannelCount(0);
    const auto notes = *reader.take(static_cast<std::size_t>(rows * channels) * kNoteBytes);
    for (int c = 1; c <= channels; ++c) {
      TrackCells cells{};
      for (int r = 0; r < playedRows; ++r) {
        const std::size_t at = static_cast<std::size_t>(r * channels + c - 1) * kNoteBytes;
        Cell& cell = cells[static_cast<std::size_t>(r)];
        const int note = notes[at];
        // Note numbers past the 36 of the table are no notes.
        if (note != 0 && note <= kOktNotes) {
          cell.period = oktPeriod(note);
          cell.instrument = static_cast<std::uint8_t>(notes[at + 1] + 1);
        }
        const EffectCode code = translateOktEffect(notes[at + 2], notes[at + 3]);
        cell.effect = code.effect;
        cell.parameter = code.parameter;
        if (code.effect == effect::kPositionJump && pattern->rowCount() > r + 1) pattern->setRowCount(static_cast<std::uint8_t>(r + 1));
      }
      const auto track = static_cast<std::uint16_t>(nextTrack_++);
      if (ReadResult built = buildTrack(module_, track, cells); built.failed()) return built;
      pattern->setTrackNumber(c, track);
    }
    return {};
  }

  // The data of the next sample that has a length, which takes the chunk's length.
  ReadResult readSampleBody(std::uint32_t length) {
    std::uint16_t n = nextSample_;
    while (n <= kMaxSbodSample && n < module_.sampleCount()) {
      Sample* sample = module_.sampleAt(n);
      if (sample && sample->header() && sample->header()->length > 0) break;
      ++n;
    }
    if (n > kMaxSbodSample || n >= module_.sampleCount()) {
      nextSample_ = static_cast<std::uint16_t>(std::min<int>(n, kMaxSbodSample + 1));
      return {};
    }
    nextSample_ = static_cast<std::uint16_t>(n + 1);
    Sample* sample = module_.sampleAt(n);
    SampleHeader& header = *sample->header();
    releaseSampleBlocks(module_.blocks(), header);  // before the length changes
    header.length = std::min(length, kMaxSampleBytes);
    limitLoop(header);
    if (header.length == 0) {
      sample->setHeader(nullptr);
      return {};
    }
    return loadSampleData(module_, stream_, header, SampleKind::signed8);
  }

  Module& module_;
  ModuleStream& stream_;
  std::uint16_t nextSample_ = 1;
  int nextPattern_ = 1;
  int nextTrack_ = 1;
  int largestChannelCount_ = 0;
  ReadResult result_;
};

// Command 31 packs set volume and four kinds of volume slide into its parameter.
EffectCode translateOktVolume(std::uint8_t p) {
  if (p <= 0x40) return {effect::kSetVolume, p};
  if (p <= 0x4F) return {effect::kVolumeSlide, static_cast<std::uint8_t>(p - 0x40)};  // down per frame
  if (p <= 0x5F) return {effect::kFineVolumeDown, static_cast<std::uint8_t>(p - 0x50)};
  if (p <= 0x6F) return {effect::kVolumeSlide, static_cast<std::uint8_t>((p - 0x60) * 16)};  // up per frame
  if (p <= 0x7F) return {effect::kFineVolumeUp, static_cast<std::uint8_t>(p - 0x70)};
  return {effect::kNone, p};
}

}  // namespace

EffectCode translateOktEffect(std::uint8_t command, std::uint8_t parameter) {
  switch (command) {
    case 1: return {effect::kPortaDown, parameter};
    case 2: return {effect::kPortaUp, parameter};
    case 10: return {effect::kArpeggioDownBaseUp, parameter};
    case 11: return {effect::kArpeggioFourStep, parameter};
    case 15: return {effect::kFilter, parameter};
    case 25: return {effect::kPositionJump, oneBasedOrder(parameter)};
    case 27: return {kModE9, parameter};
    case 28: return {effect::kSetSpeed, parameter};
    case 31: return translateOktVolume(parameter);
    default: return {effect::kNone, parameter};
  }
}

ReadResult readOkt(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::okt;
  if (!isOkt(header)) return LoadState::none;
  module.setTitle(module.fileName());
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.channelCount = kMaxChannels;
  ChunkReader chunks(module, stream);
  const ReadResult result = chunks.walk();
  dropSamplesWithoutData(module);  // records whose "SBOD" never came
  module.channelCount = static_cast<std::uint8_t>(chunks.channelCount());
  return result;
}

}  // namespace brellix
