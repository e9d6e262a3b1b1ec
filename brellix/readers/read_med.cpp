// Reads MED modules: a header of pointers to the song structure, the block and sample
// pointer arrays and the expansion data; samples at their pointers, then the blocks, whose
// lines hold 3-byte ("MMD0") or 4-byte ("MMD1") notes track by track.
#include <algorithm>
#include <array>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/med_effect.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/note_period.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"
#include "brellix/readers/sample_fit.h"
#include "formats/byte_reader.h"
#include "formats/med_layout.h"

namespace brellix {

namespace {

using namespace formats::med;
using formats::ByteReader;
using formats::be16At;
using formats::byteAt;
using formats::fieldAt;

constexpr unsigned kMaxChannels = 16;
constexpr unsigned kMaxLines = 255;  // a pattern plays at most 255 rows
// Orders are one byte: block numbers 0..254 become patterns 1..255.
constexpr unsigned kMaxBlocks = 255;

struct Layout {
  bool mmd1 = false;
  std::size_t blockHeaderBytes() const { return mmd1 ? kMmd1BlockHeaderBytes : kMmd0BlockHeaderBytes; }
  std::size_t noteBytes() const { return mmd1 ? kMmd1NoteBytes : kMmd0NoteBytes; }
};

// True when `count` bytes at `offset` lie inside the file (offsets computed from pointers in
// 64 bits, so that no sum wraps around).
bool inside(const ModuleStream& stream, std::uint64_t offset, std::uint64_t count) {
  return offset <= stream.getSize() && count <= stream.getSize() - offset;
}

// Reads `count` bytes at `offset` only when they lie inside the file, so that a stray pointer
// never leaves the stream in its failed state.
bool readInside(ModuleStream& stream, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t count) {
  if (!inside(stream, offset, count)) return false;
  stream.seek(static_cast<std::uint32_t>(offset));
  return stream.read(bytes, count) == count;
}

std::uint32_t pointerAt(ModuleStream& stream, std::uint32_t array, unsigned index) {
  std::array<std::uint8_t, 4> bytes{};
  if (array == 0 || !readInside(stream, std::uint64_t{array} + 4u * index, bytes.data(), 4)) return 0;
  return *ByteReader(bytes).u32beAt(0);
}

struct Note {
  unsigned note = 0;
  std::uint8_t instrument = 0;
  std::uint8_t command = 0;
  std::uint8_t parameter = 0;
};

Note decodeNote(const Layout& layout, std::span<const std::uint8_t> b) {
  if (layout.mmd1)
    return {static_cast<unsigned>(b[0] & 0x7F), static_cast<std::uint8_t>(b[1] & 0x3F),
            static_cast<std::uint8_t>(b[2] & 0x0F), b[3]};
  // Bits 7 and 6 of the first byte are bits 4 and 5 of the instrument number.
  const unsigned high = ((b[0] & 0x80) >> 3) | ((b[0] & 0x40) >> 1);
  return {static_cast<unsigned>(b[0] & 0x3F), static_cast<std::uint8_t>(high | (b[1] >> 4)),
          static_cast<std::uint8_t>(b[1] & 0x0F), b[2]};
}

// Samples 1..count at their pointers, named from the instrument-info table when the file has
// one. Data cut short by the file's end is kept as far as it goes and the samples after it are
// still read (stream failed); running out of memory stops at once.
ReadResult readSamples(Module& module, ModuleStream& stream, std::span<const std::uint8_t, kSongBytes> song,
                       std::uint32_t sampleArray, std::uint32_t instrumentInfo) {
  const unsigned count = std::min<unsigned>(song[kSampleCountOffset], kSampleSettings);
  ReadResult result;
  for (unsigned i = 1; i <= count; ++i) {
    const std::uint32_t at = pointerAt(stream, sampleArray, i - 1);
    if (at == 0) continue;
    Sample* sample = module.sampleAt(static_cast<std::uint16_t>(i));
    if (!sample) return LoadState::outOfMemory;
    std::array<std::uint8_t, kSampleHeadBytes> head{};
    if (readInside(stream, at, head.data(), kSampleHeadBytes)) {
      const ByteReader fields(head);
      const std::uint32_t length = *fields.u32beAt(0);
      const auto type = static_cast<std::int16_t>(*fields.u16beAt(kSampleTypeOffset));
      // A multi-octave sample holds one part per octave, and the part to play depends on the
      // note; a sample here is chosen by its instrument number alone, so such samples stay
      // silent rather than play all their parts as one sound at a wrong pitch.
      const bool multiOctave = type >= kFirstMultiOctaveType && type <= kLastMultiOctaveType;
      if (length > 0 && type >= 0 && !multiOctave) {
        const std::uint32_t dataAt = at + kSampleHeadBytes;
        const std::span<const std::uint8_t> setting = song.subspan((i - 1) * kSampleSettingBytes, kSampleSettingBytes);
        const ByteReader settings(setting);
        SampleHeader header;
        header.length = length;
        header.loopStart = 2u * *settings.u16beAt(setting::kRepeatStartOffset);
        header.loopLength = std::min<std::uint32_t>(2u * *settings.u16beAt(setting::kRepeatLengthOffset), length);
        if (header.loopStart >= length) {
          header.loopStart = 0;
          header.loopLength = 0;
        } else if (header.loopStart + header.loopLength > length) {
          header.loopLength = length - header.loopStart;
        }
        header.volume = setting[setting::kVolumeOffset];
        const std::uint32_t available = stream.getSize() - dataAt;
        if (length > available) {
          result = LoadState::streamFailed;
          cutSampleLength(header, available);
        }
        if (header.length > 0) {
          stream.seek(dataAt);
          if (ReadResult data = loadSampleData(module, stream, header, SampleKind::signed8); data.failed()) return data;
          if (!sample->setHeader(&header)) return LoadState::outOfMemory;
        }
      }
    }
    std::array<std::uint8_t, kInstrumentInfoBytes> name{};
    if (instrumentInfo != 0 &&
        readInside(stream, std::uint64_t{instrumentInfo} + kInstrumentInfoBytes * (i - 1), name.data(), kInstrumentInfoBytes) &&
        !sample->setName(fixedText(name, kInstrumentInfoBytes))) {
      return LoadState::outOfMemory;
    }
  }
  return result;
}

// Blocks 1..count (file blocks 0..count-1) into patterns, one track per kept block track.
ReadResult readBlocks(Module& module, ModuleStream& stream, const Layout& layout, unsigned count, std::uint32_t blockArray) {
  std::uint16_t nextTrack = 1;
  std::vector<std::uint8_t> notes;
  for (unsigned p = 1; p <= count; ++p) {
    const std::uint32_t at = pointerAt(stream, blockArray, p - 1);
    if (at == 0) continue;  // no block: the pattern stays missing and plays one empty row
    std::array<std::uint8_t, 8> head{};
    if (!readInside(stream, at, head.data(), static_cast<std::uint32_t>(layout.blockHeaderBytes()))) return LoadState::streamFailed;
    const ByteReader fields(head);
    const unsigned tracks = layout.mmd1 ? *fields.u16beAt(0) : head[0];
    const unsigned lines = (layout.mmd1 ? *fields.u16beAt(2) : head[1]) + 1u;
    // Tracks past the mixer's 16 channels and lines past a pattern's 255 rows are dropped.
    const unsigned keptTracks = std::min(tracks, kMaxChannels);
    const unsigned keptLines = std::min(lines, kMaxLines);
    const std::size_t lineBytes = tracks * layout.noteBytes();
    const std::uint64_t notesAt = std::uint64_t{at} + layout.blockHeaderBytes();
    if (!inside(stream, notesAt, std::uint64_t{keptLines} * lineBytes)) return LoadState::streamFailed;
    notes.assign(keptLines * lineBytes, 0);
    readInside(stream, notesAt, notes.data(), static_cast<std::uint32_t>(notes.size()));
    module.channelCount = std::max<std::uint8_t>(module.channelCount, static_cast<std::uint8_t>(keptTracks));
    Pattern* pattern = module.patternAt(static_cast<std::uint16_t>(p));
    if (!pattern) return LoadState::outOfMemory;
    pattern->setRowCount(static_cast<std::uint8_t>(keptLines));
    pattern->setChannelCount(static_cast<std::uint8_t>(keptTracks));
    for (unsigned c = 0; c < keptTracks; ++c) {
      TrackCells cells{};
      for (unsigned line = 0; line < keptLines; ++line) {
        const Note note = decodeNote(
            layout, std::span<const std::uint8_t>(notes).subspan(line * lineBytes + c * layout.noteBytes(), layout.noteBytes()));
        Cell& cell = cells[line];
        // MED notes sound one octave above the note number.
        cell.period = note.note != 0 ? periodOfNoteIndex(note.note - 1 + 12) : 0;
        cell.instrument = note.instrument;
        const MedEffect effect = translateMedEffect(note.command, note.parameter);
        cell.effect = effect.code.effect;
        cell.parameter = effect.code.parameter;
        if (effect.endsBlock && pattern->rowCount() > line + 1) pattern->setRowCount(static_cast<std::uint8_t>(line + 1));
      }
      if (ReadResult built = buildTrack(module, nextTrack, cells); built.failed()) return built;
      pattern->setTrackNumber(static_cast<int>(c + 1), nextTrack++);
    }
  }
  return {};
}

}  // namespace

ReadResult readMed(Module& module, ModuleStream& stream, HeaderBuffer& headerBytes) {
  module.formatId = FormatId::medMmd0;
  const ByteReader header(headerBytes);
  Layout layout;
  if (isMedMmd1(headerBytes)) {
    module.formatId = FormatId::medMmd1;
    layout.mmd1 = true;
  } else if (!isMedMmd0(headerBytes)) {
    return LoadState::none;
  }

  std::array<std::uint8_t, kSongBytes> songBytes{};
  if (!readInside(stream, header.u32beAt(kSongPointerOffset).value_or(0), songBytes.data(), kSongBytes)) return LoadState::streamFailed;
  const std::span<const std::uint8_t, kSongBytes> song(songBytes);
  // Without expansion data or an instrument-info table the samples have no names.
  std::uint32_t instrumentInfo = 0;
  std::array<std::uint8_t, kExpansionBytes> expansion{};
  const std::uint32_t expansionAt = header.u32beAt(kExpansionPointerOffset).value_or(0);
  if (expansionAt != 0 && readInside(stream, expansionAt, expansion.data(), kExpansionBytes))
    instrumentInfo = *ByteReader(expansion).u32beAt(kInstrumentInfoPointerOffset);
  if (!module.setTitle(module.fileName())) return LoadState::outOfMemory;

  module.songLength = std::min<std::uint16_t>(be16At<kSongLengthOffset>(song), kPlaySequenceEntries);
  for (unsigned k = 1; k <= module.songLength; ++k) {
    const std::uint8_t block = song[kPlaySequenceOffset + k - 1];
    module.setPatternNumberAt(static_cast<int>(k), static_cast<std::uint8_t>(block < kMaxBlocks ? block + 1 : kMaxBlocks));
  }
  module.restartOrder = 1;
  module.reserved = byteAt<kMasterVolumeOffset>(song);
  // The track volumes stand in for the per-channel master volumes while the song plays.
  const auto trackVolumes = fieldAt<kTrackVolumesOffset, kTrackVolumes>(song);
  std::copy(trackVolumes.begin(), trackVolumes.end(), module.channelMasterVolumes.begin());
  module.hasChannelMasterVolumes = true;
  module.channelCount = 0;
  module.initialSpeed = 6;
  module.initialTempo = 125;

  const ReadResult samples =
      readSamples(module, stream, song, header.u32beAt(kSampleArrayPointerOffset).value_or(0), instrumentInfo);
  if (samples.code() == LoadState::outOfMemory) return samples;
  const unsigned blocks = std::min<unsigned>(be16At<kBlockCountOffset>(song), kMaxBlocks);
  const ReadResult blocksRead = readBlocks(module, stream, layout, blocks, header.u32beAt(kBlockArrayPointerOffset).value_or(0));
  // A song without blocks still has one (silent) channel, so no level divides by zero.
  if (module.channelCount == 0) module.channelCount = 1;
  return blocksRead.failed() ? blocksRead : samples;
}

}  // namespace brellix
