// The S3M reader: a 96-byte header with the channel settings, the order list, the instrument and
// pattern paragraph tables, 80-byte "SCRS" instrument records, packed patterns whose events name
// their channel, and unsigned sample data (4-bit delta-packed, 16-bit and stereo samples are
// turned into plain 8-bit mono data).
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/s3m_layout.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"
#include "sorvante/readers/sample_loading.h"
#include "sorvante/readers/track_maker.h"

namespace sorvante {

namespace {

namespace s3m = formats::s3m;
namespace code = soundkit::code;

// Reads an S3M module in stages: header, order list and paragraph tables, then instrument records,
// pattern data and sample data. Records and patterns are each reached by seeking through their
// paragraph pointer. Positions are built from the orders before any pattern is read, and they set
// patternUsed, so patterns no position plays become skipped tracks. ChannelScan scans each used
// pattern once per enabled channel and records the highest channel number seen. After the samples,
// the channel count shrinks to that number and position tracks past it are cleared.
constexpr std::size_t kHeaderBytes = 96;
constexpr std::uint8_t kChannelOff = 255;
// Channel settings below this pan left and the rest pan right, except kChannelOff.
constexpr std::uint8_t kFirstRightSetting = 8;
constexpr std::uint8_t kNoteOff = 254;
constexpr std::uint8_t kNoNote = 255;
constexpr std::uint8_t kOrderSkip = 254;
constexpr std::uint8_t kOrderEnd = 255;
constexpr std::uint8_t kFlagLoop = 0x01;
constexpr std::uint8_t kFlagStereo = 0x02;
constexpr std::uint8_t kFlag16Bit = 0x04;
// A 4-bit packed sample starts with a table of 16 step bytes.
constexpr std::uint32_t kStepTableBytes = 16;

// What sample loading still needs once the record is gone: where the data lies, how it is packed
// and its flag bits.
struct Instrument {
  std::uint32_t dataOffset = 0;
  std::uint8_t pack = 0;
  std::uint8_t flags = 0;
};

// Turns a slide byte into a signed step: a nonzero high nibble means up by that amount, otherwise
// down by the low nibble. 0x30 gives 3, 0x05 gives -5, and 0x35 gives 3, since the low nibble is
// then ignored.
std::int8_t slideStep(std::uint8_t info) {
  return info >= 16 ? static_cast<std::int8_t>(info >> 4) : static_cast<std::int8_t>(-info);
}

std::int8_t negative(int value) { return static_cast<std::int8_t>(-value); }

// Clears the buffer, then copies until a zero byte or room - 1 characters, so the result always
// ends in a zero; `room` must be at least 1.
void copyText(char* to, std::size_t room, std::span<const std::uint8_t> from) {
  std::memset(to, 0, room);
  const std::size_t count = std::min(room - 1, from.size());
  for (std::size_t i = 0; i < count && from[i] != 0; ++i) to[i] = static_cast<char>(from[i]);
}

// One channel's events from a pattern's packed data.
class ChannelScan {
 public:
  // highestChannel is held by reference, so every scan of every pattern raises the same maximum in
  // the caller.
  ChannelScan(ReaderContext& context, std::uint8_t channel, int& highestChannel)
      : context_(context), channel_(channel), highestChannel_(highestChannel) {}

  // Decodes every event so the byte position stays right, but writes only those of this scan's
  // channel. Instrument and slide memory start fresh on each call, so nothing carries from one
  // pattern to the next.
  void scan(std::span<const std::uint8_t> packed, TrackColumn& column) {
    column.clear();
    formats::ByteReader bytes(packed);
    lastInstrument_.reset();
    slideMemory_ = 0xFF;
    int row = 0;
    while (row < s3m::kRows) {
      const auto what = bytes.u8();
      if (!what) return;  // the packed data ends early: the rest of the pattern is empty
      // A zero byte ends the current row.
      if (*what == 0) {
        ++row;
        continue;
      }
      // The channel number counts toward the highest channel even when another scan owns the
      // event.
      const int channel = *what & s3m::kFlagChannel;
      highestChannel_ = std::max(highestChannel_, channel);
      std::optional<std::uint8_t> noteByte, instrument, volume;
      std::optional<std::uint8_t> command, info;
      if (*what & s3m::kFlagNote) {
        noteByte = bytes.u8();
        instrument = bytes.u8();
      }
      if (*what & s3m::kFlagVolume) volume = bytes.u8();
      if (*what & s3m::kFlagCommand) {
        command = bytes.u8();
        info = bytes.u8();
      }
      // An event whose fields run past the data ends the scan, keeping the rows written so far.
      if ((*what & s3m::kFlagNote) && !instrument) return;
      if ((*what & s3m::kFlagVolume) && !volume) return;
      if ((*what & s3m::kFlagCommand) && !info) return;
      if (channel != channel_) continue;
      writeCell(static_cast<std::uint8_t>(row), noteByte, instrument, volume, command, info, column);
    }
  }

 private:
  // Writes one event in a set order within its row: a note delay and a tone portamento come before
  // the note, then the note with its volume, then a note-off, then the effect command.
  void writeCell(std::uint8_t row, std::optional<std::uint8_t> noteByte, std::optional<std::uint8_t> instrument,
                 std::optional<std::uint8_t> volume, std::optional<std::uint8_t> command, std::optional<std::uint8_t> info,
                 TrackColumn& column) {
    const soundkit::ModuleRecord& module = context_.module;
    std::optional<std::uint8_t> note;
    const bool noteOff = noteByte == kNoteOff;
    if (noteByte && *noteByte != kNoteOff && *noteByte != kNoNote) {
      // The low nibble is the semitone and the high nibble the octave, plus 12: 0x42 gives 2 + 48
      // + 12 = 62.
      const int n = (*noteByte & 15) + 12 * (*noteByte >> 4) + 12;
      if (n <= code::kLastNote) note = static_cast<std::uint8_t>(n);  // higher octaves cannot sound
    }
    if (volume) volume = std::min<std::uint8_t>(*volume, soundkit::kMaxVolume);
    // Command numbers start at 1 for 'A', so 4 is 'D'.
    const char letter = command ? static_cast<char>('A' + *command - 1) : 0;
    const std::uint8_t x = info.value_or(0);

    if (letter == 'S' && x >= 0xD1 && x <= 0xDF && note) column.add(row, code::kNoteDelay, static_cast<std::uint8_t>(x & 15));
    if (letter == 'G') column.add(row, code::kTonePortamento, std::min<std::uint8_t>(x, 127));

    if (noteByte) {
      // Instruments are numbered from 1; 0, or a number above the count, names none, and the note
      // then plays at the kept volume.
      const bool named = instrument && *instrument >= 1 && *instrument <= module.instrumentCount;
      if (named) {
        const std::uint8_t k = *instrument - 1;
        if (k != lastInstrument_) {
          lastInstrument_ = k;
          column.addInstrument(context_, row, k);
        }
      }
      // Without a volume column, a note plays at its instrument's volume when one is named here.
      if (!volume && note) {
        const std::uint8_t level = named ? std::min<std::uint8_t>(module.instruments[*instrument - 1].volume, soundkit::kMaxVolume)
                                         : soundkit::kKeepVolume;
        column.add(row, *note, level);
      }
      // A note-off is written as note 0 with volume 0.
      if (noteOff) column.add(row, std::uint8_t{0}, std::uint8_t{0});
    }
    // With a volume column, the note is written with that volume; without a note, the volume
    // becomes a set-volume command.
    if (volume) {
      if (note) column.add(row, *note, *volume);
      else column.add(row, code::kSetVolume, *volume);
    }
    if (command) writeCommand(row, letter, x, column);
  }

  // Maps a command letter onto kit codes; letters not listed add nothing. 'D', 'K' and 'L' share
  // slideMemory_ when their step is zero.
  void writeCommand(std::uint8_t row, char letter, std::uint8_t info, TrackColumn& column) {
    switch (letter) {
      case 'A': return column.add(row, code::kSetSpeed, info);
      case 'B': return column.add(row, code::kPositionJump, info);
      case 'C': return column.add(row, code::kPatternBreak, std::uint8_t{0});
      // 0xFx fine-slides down by x, and 0xyF with y above 0 fine-slides up by y; anything else
      // goes through slideStep. So 0xF3 gives -3, 0x4F +4, 0x40 +4 and 0x04 -4. A zero reuses the
      // memory, which starts at 0xFF.
      case 'D':
        if (info != 0) slideMemory_ = info;
        else info = slideMemory_;
        if (info >= 0xF0) return column.add(row, code::kFineVolumeSlide, negative(info & 15));
        if ((info & 15) == 15 && info > 15) return column.add(row, code::kFineVolumeSlide, static_cast<std::uint8_t>(info >> 4));
        return column.add(row, code::kVolumeSlide, slideStep(info));
      // E and F slide the pitch in opposite directions: 0xFx is fine by x, 0xEx extra fine by x,
      // and anything else is a plain slide capped at 127.
      case 'E':
        if (info >= 0xF0) return column.add(row, code::kFinePortamento, static_cast<std::uint8_t>(info & 15));
        if (info >= 0xE0) return column.add(row, code::kExtraFinePortamento, static_cast<std::uint8_t>(info & 15));
        return column.add(row, code::kPortamento, std::min<std::uint8_t>(info, 127));
      case 'F':
        if (info >= 0xF0) return column.add(row, code::kFinePortamento, negative(info & 15));
        if (info >= 0xE0) return column.add(row, code::kExtraFinePortamento, negative(info & 15));
        return column.add(row, code::kPortamento, negative(std::min<int>(info, 127)));
      case 'H': return column.add(row, code::kVibrato, info);
      case 'I':
      case 'R': return column.add(row, code::kTremolo, info);
      case 'J': return column.add(row, code::kArpeggio, info);
      case 'K':
      case 'L': {
        // A zero step takes slideMemory_, whatever D or K/L last stored there.
        std::int8_t s = slideStep(info);
        if (s != 0) slideMemory_ = static_cast<std::uint8_t>(s);
        else s = static_cast<std::int8_t>(slideMemory_);
        return column.add(row, letter == 'K' ? code::kVibratoSlide : code::kTonePortamentoSlide, s);
      }
      case 'O': return column.add(row, code::kSampleOffset, info);
      // Only the low nibble of Q's parameter reaches the retrigger.
      case 'Q': return column.add(row, code::kRetrigger, static_cast<std::uint8_t>(info & 15));
      case 'S':
        // SCx becomes a note cut with x; other S parameters add nothing here.
        if (info >= 0xC0 && info <= 0xCF) return column.add(row, code::kNoteCut, static_cast<std::uint8_t>(info & 15));
        return;  // SDx went with the note
      case 'T': return column.add(row, code::kSetTempo, info);
      case 'Z': return column.add(row, code::kSyncMark, info);
    }
  }

  ReaderContext& context_;
  std::uint8_t channel_;
  int& highestChannel_;
  std::optional<std::uint8_t> lastInstrument_;
  std::uint8_t slideMemory_ = 0xFF;
};

// The stored bytes of a sample that is not plain 8-bit mono, as 8-bit mono data: 4-bit
// delta-packed samples are summed from 0 (signed), 16-bit ones keep their high bytes, and the
// two halves of a stereo sample (left, then right) are averaged. `length` counts frames.
std::vector<std::uint8_t> readConvertedSample(ModuleFile& file, std::uint32_t length, const Instrument& stored, bool& packedSigned) {
  // packedSigned is set only for packed data, which tells storeSample the bytes are signed.
  std::vector<std::uint8_t> out;
  packedSigned = false;
  // Never more than the file still holds, whatever the record claims.
  const std::uint64_t left = file.bytesLeft();
  if (stored.pack == s3m::instrument::kPackedDelta4) {
    // The packed form is 16 table bytes and then two nibbles a byte, so 5 frames need 16 + 3 = 19
    // bytes.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(std::min<std::uint64_t>(kStepTableBytes + (length + 1ull) / 2, left)));
    const std::uint32_t got = file.readSome(packed);
    if (got <= kStepTableBytes) return out;
    // Frames are limited to what was read: 2 per data byte after the table.
    const std::uint32_t frames = std::min<std::uint32_t>(length, 2 * (got - kStepTableBytes));
    out.resize(frames);
    std::uint8_t value = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
      // Each nibble, the low one first, indexes the step table, and the step is added to a running
      // byte.
      const unsigned nibble = (packed[kStepTableBytes + i / 2] >> (4 * (i % 2))) & 0x0F;
      value = static_cast<std::uint8_t>(value + packed[nibble]);
      out[i] = value;
    }
    packedSigned = true;
    return out;
  }
  const std::uint32_t width = (stored.flags & kFlag16Bit) ? 2 : 1;
  const std::uint32_t channels = (stored.flags & kFlagStereo) ? 2 : 1;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{length} * width * channels, left)));
  const std::uint32_t got = file.readSome(raw);
  // Stereo data holds all left frames, then all right: a 16-bit stereo sample of 100 frames has
  // half = 200, with the right channel starting at byte 200.
  const std::uint32_t half = length * width;  // one channel's bytes
  // A stereo sample cut short keeps only the frames present in both halves; a mono one keeps every
  // whole frame read.
  const std::uint32_t frames = channels == 2 ? (got >= half ? std::min(length, (got - half) / width) : 0) : got / width;
  out.resize(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto sampleAt = [&](std::uint32_t at) { return raw[at + width - 1]; };  // the high byte of 16-bit data
    unsigned value = sampleAt(i * width);
    // The two channels are averaged, rounding up: 10 and 13 give (10 + 13 + 1) / 2 = 12.
    if (channels == 2) value = (value + sampleAt(half + i * width) + 1) / 2;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return out;
}

}  // namespace

// Returns load::kLoaded or a code from the sample calls, load::kUnsupported for layouts the module
// record cannot hold, or load::kFileFailed on a failed read or seek. The header is read from the
// file's current position, with no seek first.
std::int16_t readS3m(ReaderContext& context) {
  soundkit::ModuleRecord& module = context.module;
  module.size = 0;

  // Header and positions.
  std::vector<std::uint8_t> headerBytes(kHeaderBytes);
  if (!context.file.read(headerBytes)) return load::kFileFailed;
  const formats::ByteReader header(headerBytes);
  const std::uint16_t orderCount = *header.u16leAt(s3m::kOrderCountOffset);
  const std::uint16_t instrumentCount = *header.u16leAt(s3m::kInstrumentCountOffset);
  const std::uint16_t patternCount = *header.u16leAt(s3m::kPatternCountOffset);
  // The record holds at most 255 instruments and numbers tracks in 16 bits.
  if (instrumentCount > 255) return load::kUnsupported;
  module.tempo = headerBytes[s3m::kTempoOffset];
  module.speed = headerBytes[s3m::kSpeedOffset];
  std::uint8_t channels = 0;
  // Each enabled channel counts once, wherever it sits; its pan depends only on the setting's
  // value.
  for (int i = 0; i < soundkit::kMaxChannels; ++i) {
    const std::uint8_t setting = headerBytes[s3m::kChannelSettingsOffset + i];
    module.panning[i] = setting == kChannelOff ? 0 : setting < kFirstRightSetting ? soundkit::kPanLeft : soundkit::kPanRight;
    if (setting != kChannelOff) ++channels;
  }
  if (channels == 0) return load::kUnsupported;  // no channel switched on: nothing can sound
  module.channelCount = channels;
  // Track numbers up to channels * patternCount must fit in 16 bits, with 4 to spare.
  if (std::uint32_t{channels} * patternCount + 4 > 0xFFFF) return load::kUnsupported;

  std::vector<std::uint8_t> orders(orderCount);
  if (!context.file.read(orders)) return load::kFileFailed;
  // The song ends after the last order entry that is neither 0 nor 255: orders 1, 2, 254, 0, 255
  // give three positions, and an all-zero list still gives one.
  int last = -1;
  for (int i = 0; i < orderCount; ++i)
    if (orders[i] != 0 && orders[i] != kOrderEnd) last = i;
  // The record counts positions in a byte.
  const auto positionCount = static_cast<std::uint8_t>(std::clamp(last + 1, 1, 255));
  // Instrument pointers come first, then pattern pointers, each a little-endian count of
  // paragraphs.
  std::vector<std::uint8_t> tables(2u * instrumentCount + 2u * patternCount);
  if (!context.file.read(tables)) return load::kFileFailed;
  const formats::ByteReader paragraphs(tables);
  if (std::int16_t r = context.allocatePositions(positionCount); r != load::kLoaded) return r;
  for (int i = 0; i < positionCount; ++i) {
    const std::uint8_t e = i < orderCount ? orders[i] : 0;
    soundkit::PositionRecord& position = module.positions[i];
    position.rowCount = s3m::kRows;
    // Marker entries mark their own index as used too; a marker or a missing pattern gives a
    // full-length position with no tracks.
    context.patternUsed[e] = true;
    if (e == kOrderEnd || e == kOrderSkip || e >= patternCount) continue;  // a silent position
    // Numbers follow the making order below: pattern 2 of a 4-channel song uses tracks 9 to 12.
    for (int j = 0; j < channels; ++j) position.tracks[j].number = static_cast<std::uint16_t>(channels * e + j + 1);
  }

  // Instruments.
  if (std::int16_t r = context.allocateInstruments(static_cast<std::uint8_t>(std::max<int>(instrumentCount, 1)), static_cast<std::uint8_t>(instrumentCount));
      r != load::kLoaded)
    return r;
  std::vector<Instrument> stored(instrumentCount);
  for (int i = 0; i < instrumentCount; ++i) {
    std::array<std::uint8_t, s3m::kInstrumentBytes> bytes{};
    if (!context.file.seek(std::uint32_t{*paragraphs.u16leAt(2u * i)} * s3m::kParagraphBytes) || !context.file.read(bytes)) return load::kFileFailed;
    const std::span<const std::uint8_t, s3m::kInstrumentBytes> record(bytes);
    namespace ins = s3m::instrument;
    // A record must carry "SCRS", or two zero bytes where the signature goes; anything else makes
    // the file unsupported.
    const bool signature = formats::textAt<ins::kRecordSignatureOffset>(record, "SCRS");
    if (!signature && (bytes[ins::kRecordSignatureOffset] != 0 || bytes[ins::kRecordSignatureOffset + 1] != 0)) return load::kUnsupported;
    soundkit::InstrumentRecord& instrument = module.instruments[i];
    copyText(instrument.name, sizeof(instrument.name), formats::fieldAt<ins::kNameOffset, ins::kStoredNameBytes>(record));
    copyText(instrument.fileName, sizeof(instrument.fileName), formats::fieldAt<ins::kFileNameOffset, 13>(record));
    instrument.rateHz = formats::le16At<ins::kRateOffset>(record);
    instrument.volume = formats::byteAt<ins::kVolumeOffset>(record);
    instrument.length = formats::le32At<ins::kLengthOffset>(record);
    instrument.loopStart = formats::le32At<ins::kLoopBeginOffset>(record);
    instrument.loopEnd = formats::le32At<ins::kLoopEndOffset>(record);
    stored[i].flags = formats::byteAt<ins::kFlagsOffset>(record);
    stored[i].pack = formats::byteAt<ins::kPackOffset>(record);
    stored[i].dataOffset = std::uint32_t{formats::le16At<ins::kDataParagraphOffset>(record)} * s3m::kParagraphBytes;
    // Loop points count only when the loop flag is set.
    if (!(stored[i].flags & kFlagLoop)) instrument.loopStart = instrument.loopEnd = 0;
  }

  // Patterns: each used one is scanned once per channel.
  const auto trackCount = static_cast<std::uint16_t>(channels * patternCount);
  if (std::int16_t r = context.allocateTrackTable(trackCount); r != load::kLoaded) return r;
  int highestChannel = 0;
  TrackMaker tracks(context);
  TrackColumn column;
  std::vector<std::uint8_t> packed;
  for (int p = 0; p < patternCount; ++p) {
    const std::uint32_t offset = std::uint32_t{*paragraphs.u16leAt(2u * instrumentCount + 2u * p)} * s3m::kParagraphBytes;
    // A pattern no position plays, or one with no data pointer, still takes its track slots as
    // skips to keep the numbering aligned.
    if (!context.patternUsed[p] || offset == 0) {
      for (int j = 0; j < channels; ++j)
        if (std::int16_t r = tracks.skip(); r != load::kLoaded) return r;
      continue;
    }
    std::array<std::uint8_t, 2> lengthWord{};
    if (!context.file.seek(offset) || !context.file.read(lengthWord)) return load::kFileFailed;
    // The length word counts itself in most files and not in some: read what is there of it.
    const std::uint32_t length = lengthWord[0] | (lengthWord[1] << 8);
    packed.resize(length);
    const std::uint32_t got = context.file.readSome(packed);
    // Up to 2 missing bytes are accepted, for files whose word counts itself; the buffer is then
    // cut to what was read.
    if (got + 2 < length) return load::kFileFailed;
    packed.resize(got);
    // The same packed bytes are scanned once per channel, and each scan keeps only its own
    // channel's events.
    for (std::uint8_t j = 0; j < channels; ++j) {
      ChannelScan(context, j, highestChannel).scan(packed, column);
      if (std::int16_t r = tracks.make(column); r != load::kLoaded) return r;
    }
  }

  // Samples of the instruments a kept pattern plays, each at its own paragraph.
  std::int16_t result = load::kLoaded;
  for (int i = 0; i < instrumentCount; ++i) {
    soundkit::InstrumentRecord& instrument = module.instruments[i];
    // After any non-loaded result, and for empty or type-0 instruments, the sample is dropped and
    // its loop cleared.
    if (result != load::kLoaded || instrument.length == 0 || instrument.type == 0) {
      instrument.sample = nullptr;
      instrument.length = instrument.loopStart = instrument.loopEnd = 0;
      continue;
    }
    if (!context.file.seek(stored[i].dataOffset)) return load::kFileFailed;
    // Only unpacked 8-bit mono data goes straight to loadSample; everything else is converted
    // first.
    const bool plain = stored[i].pack != s3m::instrument::kPackedDelta4 && !(stored[i].flags & (kFlagStereo | kFlag16Bit));
    if (plain) {
      result = loadSample(context, static_cast<std::uint8_t>(i), false, false);
    } else {
      bool packedSigned = false;
      const std::vector<std::uint8_t> data = readConvertedSample(context.file, instrument.length, stored[i], packedSigned);
      result = storeSample(context, static_cast<std::uint8_t>(i), data, packedSigned, false);
    }
    if (result < 0) return result;
  }

  resolveTrackNumbers(context);
  // If no event used the higher channels, the count shrinks to the highest channel used plus one,
  // and every position drops its tracks past it.
  if (highestChannel + 1 < module.channelCount) {
    module.channelCount = static_cast<std::uint8_t>(highestChannel + 1);
    for (int p = 0; p < module.positionCount; ++p)
      for (int j = module.channelCount; j < soundkit::kMaxChannels; ++j) module.positions[p].tracks[j].track = nullptr;
  }
  return result;
}

}  // namespace sorvante
