// Reads "NO" modules: a 299-byte header, 63 sample records, 64-row patterns of 4-byte cells
// with packed bit fields (0xFF marks an empty field), and unsigned sample data.
#include <algorithm>
#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/no_effect.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "brellix/readers/sample_fit.h"
#include "formats/byte_reader.h"
#include "formats/no_layout.h"

namespace brellix {

namespace {

using namespace formats::no;
using formats::ByteReader;
using formats::byteAt;
using formats::fieldAt;
using formats::le32At;

constexpr unsigned kMaxChannels = 16;

// Records are read one after another from kSampleRecordsOffset, leaving the stream where readFile
// expects the first pattern. A short read stops with streamFailed.
ReadResult readSampleRecords(Module& module, ModuleStream& stream) {
  stream.seek(kSampleRecordsOffset);
  for (std::uint16_t i = 1; i <= kSampleCount; ++i) {
    std::array<std::uint8_t, kSampleRecordBytes> bytes{};
    if (stream.read(bytes.data(), kSampleRecordBytes) != kSampleRecordBytes) return LoadState::streamFailed;
    const std::span<const std::uint8_t, kSampleRecordBytes> record(bytes);
    Sample* sample = module.sampleAt(i);
    if (!sample || !sample->setName(fixedText(fieldAt<sample::kNameOffset, sample::kNameBytes>(record), sample::kNameBytes))) {
      return LoadState::outOfMemory;
    }
    const std::uint32_t length = le32At<sample::kLengthOffset>(record);
    // An empty sample keeps its name but gets no header.
    if (length == 0) continue;
    SampleHeader header;
    header.length = length;
    const std::uint32_t loopStart = le32At<sample::kLoopStartOffset>(record);
    const std::uint32_t loopLength = le32At<sample::kLoopLengthOffset>(record);
    // A loop that starts at or past the end is no loop.
    if (loopLength <= length && loopStart < length) {
      header.loopStart = loopStart;
      // The loop is cut to what remains after its start. For example, with length 1000 and start
      // 900, a loop length of 300 keeps 100 bytes, while a loop length of 1200 gives no loop.
      header.loopLength = std::min(loopLength, length - loopStart);
    }
    // The volume is taken as stored, with no cap.
    header.volume = byteAt<sample::kVolumeOffset>(record);
    if (!sample->setHeader(&header)) return LoadState::outOfMemory;
  }
  return {};
}

// Patterns are read straight after readSampleRecords with no seek, so these steps must keep their
// order.
ReadResult readFile(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  const ByteReader header(headerBytes);
  if (!isNoModule(headerBytes)) return LoadState::none;
  auto title = header.subAt(kTitleOffset, kTitleBytes);
  auto orders = header.subAt(kOrdersOffset, kOrderEntries);
  if (!title || !orders) return LoadState::streamFailed;
  if (!module.setTitle(fixedText(title->bytes(), kTitleBytes))) return LoadState::outOfMemory;
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.restartOrder = 1;
  // The mixer has 16 channels: further channels are read past and dropped. A file without
  // channels still gets one silent channel, so no level divides by zero.
  const unsigned fileChannels = *header.u8At(kChannelCountOffset);
  module.channelCount = static_cast<std::uint8_t>(std::clamp(fileChannels, 1u, kMaxChannels));

  if (ReadResult records = readSampleRecords(module, stream); records.failed()) return records;

  // Entries before the first empty field become 1-based pattern numbers, and songLength becomes
  // their count. Without an empty field all kOrderEntries play, and an empty first entry leaves
  // songLength untouched.
  for (std::size_t i = 0; i < kOrderEntries; ++i) {
    std::uint8_t entry = *orders->u8At(i);
    if (entry == kEmptyField) {
      // Entries after the end stay as stored; they are never played.
      for (std::size_t k = i; k < kOrderEntries; ++k) module.setPatternNumberAt(static_cast<int>(k + 1), *orders->u8At(k));
      break;
    }
    module.setPatternNumberAt(static_cast<int>(i + 1), static_cast<std::uint8_t>(entry + 1));
    module.songLength = static_cast<std::uint16_t>(i + 1);
  }

  const unsigned patternCount = *header.u8At(kPatternCountOffset);
  // Rows span every channel of the file, not only the kept ones, so reads stay aligned. For
  // example, 20 channels give 80-byte rows, and channels 17 to 20 are skipped. With 0 channels the
  // rows are empty and the one kept channel gets an empty track.
  const std::size_t rowBytes = fileChannels * kCellBytes;
  std::vector<std::uint8_t> bytes(rowBytes * kRows);
  std::uint16_t nextTrack = 1;
  for (unsigned p = 1; p <= patternCount; ++p) {
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    pattern->setRowCount(kRows);
    pattern->setChannelCount(module.channelCount);
    if (stream.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) return LoadState::streamFailed;
    for (unsigned c = 0; c < module.channelCount; ++c) {
      TrackCells cells{};
      // The c < fileChannels guard leaves the cells of a kept channel that the file lacks empty.
      for (int r = 0; r < kRows && c < fileChannels; ++r) {
        std::array<std::uint8_t, kCellBytes> b{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(r * rowBytes + c * kCellBytes), kCellBytes, b.begin());
        // Whether an instrument is named must be checked before empty fields are blanked to 0.
        const bool namesInstrument = b[1] != kEmptyField;
        for (std::uint8_t& field : b)
          if (field == kEmptyField) field = 0;
        Cell& cell = cells[static_cast<std::size_t>(r)];
        const unsigned note = b[0] & 0x3F;
        cell.period = note != 0 ? periodOfNoteIndex(note) : 0;
        // The instrument's high bits are b[1]'s low nibble, its low 2 bits are b[0]'s top 2, and 1
        // is added to make it 1-based. For example, b[0] = 0xC5 and b[1] = 0x23 give note 5 and
        // instrument 3 * 4 + 3 + 1 = 16.
        if (namesInstrument) cell.instrument = static_cast<std::uint8_t>((b[1] & 0x0F) * 4 + (b[0] >> 6) + 1);
        const EffectCode effect = translateNoEffect(b[1], b[2], b[3], r, *pattern);
        cell.effect = effect.effect;
        cell.parameter = effect.parameter;
      }
      if (ReadResult built = buildTrack(module, nextTrack, cells); built.failed()) return built;
      // Each channel of each pattern gets a new track number, counting up from 1.
      pattern->setTrackNumber(static_cast<int>(c + 1), nextTrack++);
    }
  }

  ReadResult result;
  // A true return marks the result streamFailed, but the sample data is still loaded and its
  // outcome folded in by keep.
  if (fitSampleLengthsToFile(module, stream, kSampleCount)) result = LoadState::streamFailed;
  result.keep(loadAllSampleData(module, stream, kSampleCount, SampleKind::unsigned8));
  return result;
}

}  // namespace

ReadResult readNoModule(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::noModule;
  const ReadResult result = readFile(module, stream, header);
  // Only a stream failure drops the samples without data; any other result leaves the samples as
  // read.
  if (result.code() == LoadState::streamFailed) dropSamplesWithoutData(module);
  return result;
}

}  // namespace brellix
