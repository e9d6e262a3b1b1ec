// The MED reader ("MMD0" and "MMD1"): a header of big-endian file offsets to the song structure,
// the sample and block pointer arrays and the expansion data (instrument names). Samples (a
// 6-byte header of length and type, then signed data) are read first, then the blocks the play
// sequence uses. Blocks may have different track counts: every block's tracks are numbered with
// the stride of the widest, which becomes the channel count.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/med_layout.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/mod_cell.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace med = formats::med;
namespace code = soundkit::code;

constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultSpeed = 6;
constexpr std::uint16_t kRate = 8368;
constexpr std::uint8_t kFirstNote = 47;
constexpr int kRows = 64;
// Channel c gets entry c % 4: left, right, right, left, repeating every four channels.
constexpr std::array<std::int8_t, 4> kPan4 = {soundkit::kPanLeft, soundkit::kPanRight, soundkit::kPanRight, soundkit::kPanLeft};

// One block's header. cellsAt is the file offset just past that header. A block left at 0 tracks
// is absent and is only skipped.
struct Block {
  std::uint32_t cellsAt = 0;
  int tracks = 0;
  int lines = 0;
};

// Reads 32 and 16 bits high byte first, as the offsets and counts this reader takes are stored.
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

struct Cell {
  int note = 0;
  std::uint8_t instrument = 0;
  std::uint8_t command = 0;
  std::uint8_t parameter = 0;
};

// MMD1 cells give 7 bits to the note, 6 to the instrument and whole bytes to command and
// parameter; MMD0 packs all four into three bytes. MMD0 bytes 0xC5, 0x3C give note 5, instrument
// 16 + 32 + 3 = 51 and command 0xC.
Cell cellOf(const std::uint8_t* b, bool mmd1) {
  Cell cell;
  if (mmd1) {
    cell.note = b[0] & 127;
    cell.instrument = b[1] & 63;
    cell.command = b[2];
    cell.parameter = b[3];
  } else {
    // Bit 7 of the first byte is bit 4 of the instrument number, bit 6 is bit 5.
    cell.note = b[0] & 63;
    cell.instrument = static_cast<std::uint8_t>(((b[0] >> 7) & 1) << 4 | ((b[0] >> 6) & 1) << 5 | (b[1] >> 4));
    cell.command = b[1] & 15;
    cell.parameter = b[2];
  }
  return cell;
}

// Cells are stored line by line with tracks side by side, so line l of track t is at (l * tracks +
// t) * noteBytes. Lines past 64 are ignored.
void convertTrack(ReaderContext& context, const std::uint8_t* cells, const Block& block, int track, bool mmd1, TrackColumn& column) {
  const soundkit::ModuleRecord& module = context.module;
  const std::size_t noteBytes = mmd1 ? med::kMmd1NoteBytes : med::kMmd0NoteBytes;
  column.clear();
  std::optional<std::uint8_t> lastInstrument;
  const int lines = std::min(block.lines, kRows);
  for (int line = 0; line < lines; ++line) {
    const auto row = static_cast<std::uint8_t>(line);
    const Cell cell = cellOf(cells + (static_cast<std::size_t>(line) * block.tracks + track) * noteBytes, mmd1);
    std::optional<std::uint8_t> note;
    // Note 0 means none. A note whose shifted value passes kLastNote is dropped, but its
    // instrument and command still apply.
    if (cell.note != 0 && cell.note + kFirstNote <= code::kLastNote) note = static_cast<std::uint8_t>(cell.note + kFirstNote);
    std::uint8_t volume = soundkit::kMaxVolume;
    // Instrument numbers are 1-based, with 0 meaning none; a number above the instrument count is
    // ignored.
    const bool known = cell.instrument != 0 && cell.instrument <= module.instrumentCount;
    if (known && cell.instrument - 1 != lastInstrument) {
      lastInstrument = static_cast<std::uint8_t>(cell.instrument - 1);
      column.addInstrument(context, row, *lastInstrument);
    }
    // How many times the note event is written on this row: F1 makes it 2 and F3 makes it 3.
    int strikes = 1;
    const std::uint8_t p = cell.parameter;
    switch (cell.command) {
      case 0x0:
        if (p) column.add(row, code::kArpeggio, p);
        break;
      // Slides are capped at 127 so the down slide fits a signed byte: a parameter of 200 gives
      // -127.
      case 0x1: column.add(row, code::kPortamento, static_cast<std::int8_t>(-std::min<int>(p, 127))); break;
      case 0x2: column.add(row, code::kPortamento, std::min<std::uint8_t>(p, 127)); break;
      case 0x3: column.add(row, code::kTonePortamento, p); break;
      case 0x4:
      case 0x5: column.add(row, code::kVibrato, p); break;
      case 0x9: column.add(row, p >= 1 && p <= 31 ? code::kSetSpeed : code::kSetTempo, p); break;
      case 0xA:
      case 0xD: column.add(row, code::kVolumeSlide, modSlideStep(p)); break;
      case 0xB: column.add(row, code::kPositionJump, p); break;
      // Command C only sets the volume of this row's note, capped at the kit's maximum; with no
      // note it writes nothing.
      case 0xC: volume = std::min<std::uint8_t>(p, soundkit::kMaxVolume); break;
      case 0xF:
        // F splits by parameter: 0 breaks, 1-31 set the speed, 32-0xF0 set the tempo, F1 and F3
        // repeat the note, FD drops it, FE jumps past the song's last position and FF silences the
        // note. Other values write nothing.
        if (p == 0) column.add(row, code::kPatternBreak, std::uint8_t{0});
        else if (p <= 31) column.add(row, code::kSetSpeed, p);
        else if (p <= 0xF0) column.add(row, code::kSetTempo, p);
        else if (p == 0xF1) strikes = 2;
        else if (p == 0xF3) strikes = 3;
        else if (p == 0xFD) note.reset();
        else if (p == 0xFE) column.add(row, code::kPositionJump, static_cast<std::uint8_t>(module.positionCount + 1));
        else if (p == 0xFF) volume = 0;
        break;
    }
    if (note) {
      // A known instrument's own volume replaces the default unless command C set one.
      if (known && cell.command != 0xC) volume = module.instruments[cell.instrument - 1].volume;
      // Restores the zero set by FF, which the instrument volume just above would otherwise
      // replace.
      if (cell.command == 0xF && p == 0xFF) volume = 0;
      for (int i = 0; i < strikes; ++i) column.add(row, *note, volume);
    }
  }
  // A block shorter than 64 lines ends with a break on its last line: 16 lines put it on row 15.
  if (lines < kRows) column.add(static_cast<std::uint8_t>(std::max(lines - 1, 0)), code::kPatternBreak, std::uint8_t{0});
}

}  // namespace

// Reads the header, song structure and expansion data, then the samples, the block headers and the
// blocks. The channel count and panning are set last.
std::int16_t readMed(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  const bool mmd1 = module.formatCode == format::kMmd1;
  module.tempo = kDefaultTempo;
  module.speed = kDefaultSpeed;

  std::array<std::uint8_t, med::kFileHeaderBytes> header{};
  std::vector<std::uint8_t> song(med::kSongBytes);
  if (!context.file.read(header)) return load::kFileFailed;
  if (!context.file.seek(be32(&header[med::kSongPointerOffset])) || !context.file.read(song)) return load::kFileFailed;
  const std::uint16_t blockCount = be16(&song[med::kBlockCountOffset]);
  // The record counts positions in a byte.
  const auto positionCount = static_cast<std::uint8_t>(std::min<unsigned>(be16(&song[med::kSongLengthOffset]), 255));
  const std::uint8_t* sequence = song.data() + med::kPlaySequenceOffset;
  // The highest block in the play sequence, plus one: the sequence 0, 2, 1 gives 3 blocks, and no
  // positions gives none.
  const int blocksUsed = positionCount == 0 ? 0 : *std::max_element(sequence, sequence + positionCount) + 1;
  // Capped at the number of settings the song structure holds, since each instrument's volume and
  // repeat come from there.
  const std::uint8_t sampleCount = std::min<std::uint8_t>(song[med::kSampleCountOffset], med::kSampleSettings);

  // Instrument names from the expansion data's instrument-info table, when the file has one.
  std::uint32_t infoTable = 0;
  // A failed seek or read here leaves infoTable at 0: the samples get no names and loading goes
  // on.
  if (const std::uint32_t expansion = be32(&header[med::kExpansionPointerOffset]); expansion != 0) {
    std::array<std::uint8_t, med::kExpansionBytes> bytes{};
    if (context.file.seek(expansion) && context.file.read(bytes)) infoTable = be32(&bytes[med::kInstrumentInfoPointerOffset]);
  }

  // Instruments and samples.
  if (std::int16_t r = context.allocateInstruments(std::max<std::uint8_t>(sampleCount, 1), sampleCount); r != load::kLoaded) return r;
  const std::uint32_t sampleArray = be32(&header[med::kSampleArrayPointerOffset]);
  std::int16_t sampleResult = load::kLoaded;
  // The loop stops at the first cut sample, and reads nothing when the sample array offset is 0.
  for (int i = 0; i < sampleCount && sampleResult == load::kLoaded && sampleArray != 0; ++i) {
    soundkit::InstrumentRecord& instrument = module.instruments[i];
    std::array<std::uint8_t, 4> pointer{};
    // An unreadable pointer entry fails the load, whereas an unreadable sample head only cuts the
    // samples.
    if (!context.file.seek(sampleArray + 4u * i) || !context.file.read(pointer)) return load::kFileFailed;
    const std::uint32_t at = be32(pointer.data());
    if (at == 0) continue;
    std::array<std::uint8_t, med::kSampleHeadBytes> head{};
    if (!context.file.seek(at) || !context.file.read(head)) {
      sampleResult = load::kSamplesCut;
      break;
    }
    const std::uint8_t* setting = song.data() + med::kSampleSettingBytes * i;
    instrument.rateHz = kRate;
    instrument.volume = setting[med::setting::kVolumeOffset];
    instrument.length = be32(head.data());
    // Repeat start and length are stored in words and doubled to bytes: start 100 and length 50
    // give loopStart 200 and loopEnd 300. A length of 1 word gives 2 bytes and no loop.
    instrument.loopStart = 2u * be16(setting + med::setting::kRepeatStartOffset);
    const std::uint32_t loopLength = 2u * be16(setting + med::setting::kRepeatLengthOffset);
    instrument.loopEnd = loopLength >= 3 ? instrument.loopStart + loopLength : 0;
    if (instrument.loopEnd > instrument.length) instrument.loopEnd = instrument.length;
    if (instrument.loopEnd < instrument.loopStart) instrument.loopEnd = 0;
    if (instrument.loopEnd == 0) instrument.loopStart = 0;
    // An empty sample, or one whose type field is not 0, is left with no data and zero length.
    if (instrument.length == 0 || be16(&head[med::kSampleTypeOffset]) != 0) {
      instrument.length = instrument.loopStart = instrument.loopEnd = 0;
      continue;
    }
    // Which instruments play is known only after the blocks: -s keeps every sample here.
    instrument.type = 1;
    sampleResult = loadSample(context, static_cast<std::uint8_t>(i), true);
    instrument.type = 0;
    // A negative result ends the load; a positive one other than kLoaded ends the loop through its
    // condition.
    if (sampleResult < 0) return sampleResult;
    if (infoTable != 0) {
      std::array<std::uint8_t, 30> name{};
      if (context.file.seek(infoTable + med::kInstrumentInfoBytes * i) && context.file.read(name)) {
        // Both names are cleared first so no earlier text remains; fileName gets only the first 12
        // bytes.
        std::memset(instrument.name, 0, sizeof(instrument.name));
        std::memset(instrument.fileName, 0, sizeof(instrument.fileName));
        for (std::size_t k = 0; k < name.size() && name[k] != 0; ++k) {
          instrument.name[k] = static_cast<char>(name[k]);
          if (k < 12) instrument.fileName[k] = static_cast<char>(name[k]);
        }
      }
    }
  }

  // Block headers first: the widest block sets the stride of the track numbers.
  const std::uint32_t blockArray = be32(&header[med::kBlockArrayPointerOffset]);
  // Entries stay at zero tracks for any block not read below, so those blocks are only skipped
  // later.
  std::vector<Block> blocks(static_cast<std::size_t>(blocksUsed));
  int widest = 0;
  for (int b = 0; b < blocksUsed; ++b) {
    if (b >= blockCount) continue;  // a sequence entry past the song's blocks plays silence
    std::array<std::uint8_t, 4> pointer{};
    std::array<std::uint8_t, med::kMmd1BlockHeaderBytes> blockHeader{};
    const std::size_t headerBytes = mmd1 ? med::kMmd1BlockHeaderBytes : med::kMmd0BlockHeaderBytes;
    if (!context.file.seek(blockArray + 4u * b) || !context.file.read(pointer)) return load::kFileFailed;
    if (be32(pointer.data()) == 0) continue;
    if (!context.file.seek(be32(pointer.data())) || !context.file.read(std::span<std::uint8_t>(blockHeader.data(), headerBytes))) return load::kFileFailed;
    Block& block = blocks[b];
    block.cellsAt = be32(pointer.data()) + static_cast<std::uint32_t>(headerBytes);
    // MMD1 stores 16-bit track and line counts, MMD0 single bytes. The line count is stored less
    // one, so 63 means 64.
    block.tracks = mmd1 ? be16(&blockHeader[0]) : blockHeader[0];
    block.lines = (mmd1 ? be16(&blockHeader[2]) : blockHeader[1]) + 1;
    // A block wider than the kit's channels makes the whole file unsupported.
    if (block.tracks > soundkit::kMaxChannels) return load::kUnsupported;
    widest = std::max(widest, block.tracks);
  }
  // With no readable block, the stride falls back to 8 tracks for MMD1 and 4 for MMD0.
  if (widest == 0) widest = mmd1 ? 8 : 4;

  // Positions.
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    module.positions[i].rowCount = kRows;
    context.patternUsed[sequence[i]] = true;
    // Each block owns widest track numbers: widest 6, block 3 and channel 2 give 6 * 3 + 2 + 1 =
    // 21.
    for (int c = 0; c < widest; ++c) module.positions[i].tracks[c].number = static_cast<std::uint16_t>(widest * sequence[i] + c + 1);
  }

  // Blocks.
  if (std::int16_t r = context.allocateTrackTable(static_cast<std::uint16_t>(widest * blocksUsed)); r != load::kLoaded) return r;
  TrackMaker tracks(context);
  TrackColumn column;
  std::vector<std::uint8_t> cells;
  const std::size_t noteBytes = mmd1 ? med::kMmd1NoteBytes : med::kMmd0NoteBytes;
  for (int b = 0; b < blocksUsed; ++b) {
    const Block& block = blocks[b];
    const bool convert = block.tracks > 0 && (!context.skipUnused || context.patternUsed[b]);
    if (convert) {
      cells.resize(static_cast<std::size_t>(std::min(block.lines, kRows)) * block.tracks * noteBytes);
      if (!context.file.seek(block.cellsAt) || !context.file.read(cells)) return load::kFileFailed;
    }
    // Every block takes exactly widest track slots. Tracks past the block's own count, and every
    // track of a block not converted, get a skip.
    for (int t = 0; t < widest; ++t) {
      if (convert && t < block.tracks) {
        convertTrack(context, cells.data(), block, t, mmd1, column);
        if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
      } else if (std::int16_t r = tracks.skip(); r != load::kLoaded) {
        return r;
      }
    }
  }

  resolveTrackNumbers(context);
  module.channelCount = static_cast<std::uint8_t>(widest);
  // Channels past the widest block get panning 0.
  for (int c = 0; c < soundkit::kMaxChannels; ++c) module.panning[c] = c < widest ? kPan4[c % 4] : 0;
  return sampleResult;
}

}  // namespace sorvante
