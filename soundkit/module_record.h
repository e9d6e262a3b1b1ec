// The kit's module: what every reader of the protected-mode player fills and what KitPlay plays.
// A header, instrument records, position records of 16 track references, a table of track
// pointers, the tracks (3-byte events) and unsigned 8-bit sample data. Every block comes from
// the kit's allocator (SoundKit::KitAlloc / KitAllocZero); a null pointer means "none".
//
// The records are plain aggregates, so zero-filled memory from KitAllocZero is a valid record
// (format code 0 = no module). The byte sizes below are those of the records on disk (the AMF
// file is this record written out) and what the header's `size` field counts.
#pragma once

#include <cstdint>

namespace soundkit {

inline constexpr std::uint32_t kHeaderBytes = 76;
inline constexpr std::uint32_t kInstrumentBytes = 65;
inline constexpr std::uint32_t kPositionBytes = 66;
inline constexpr std::uint32_t kPointerBytes = 4;       // a track table entry
inline constexpr std::uint32_t kEventBytes = 3;         // also the size of a track's header
inline constexpr int kMaxChannels = 16;                 // track references per position
inline constexpr int kRowsPerPosition = 64;
inline constexpr std::uint32_t kMaxSampleBytes = 65510;
inline constexpr std::uint8_t kMaxVolume = 64;
inline constexpr std::int8_t kPanLeft = -63;
inline constexpr std::int8_t kPanRight = 63;

// Event codes. 0..0x7E: note event (the code is the note, the argument the volume 0..64 or
// kKeepVolume); 0x7F: strike the channel's note again; 0x80 + n: command n.
namespace code {
inline constexpr std::uint8_t kLastNote = 0x7E;
inline constexpr std::uint8_t kKeepNote = 0x7F;
inline constexpr std::uint8_t kSetInstrument = 0x80;       // instrument number from 0
inline constexpr std::uint8_t kSetSpeed = 0x81;            // ticks per row; 0 ignored
inline constexpr std::uint8_t kVolumeSlide = 0x82;         // signed step, per tick
inline constexpr std::uint8_t kSetVolume = 0x83;           // 0..64, once
inline constexpr std::uint8_t kPortamento = 0x84;          // signed, positive lowers the pitch, per tick
inline constexpr std::uint8_t kNothing = 0x85;
inline constexpr std::uint8_t kTonePortamento = 0x86;      // towards the next event's note; 0 keeps the speed
inline constexpr std::uint8_t kTremolo = 0x87;             // speed << 4 | depth; 0 nibble keeps
inline constexpr std::uint8_t kArpeggio = 0x88;            // two semitone nibbles
inline constexpr std::uint8_t kVibrato = 0x89;             // speed << 4 | depth; 0 nibble keeps
inline constexpr std::uint8_t kTonePortamentoSlide = 0x8A; // tone portamento goes on + volume slide
inline constexpr std::uint8_t kVibratoSlide = 0x8B;        // vibrato goes on + volume slide
inline constexpr std::uint8_t kPatternBreak = 0x8C;
inline constexpr std::uint8_t kPositionJump = 0x8D;        // position number
inline constexpr std::uint8_t kSyncMark = 0x8E;
inline constexpr std::uint8_t kRetrigger = 0x8F;           // every n ticks; 0 ignored
inline constexpr std::uint8_t kSampleOffset = 0x90;        // high byte of the offset; 0 repeats
inline constexpr std::uint8_t kFineVolumeSlide = 0x91;     // signed, once
inline constexpr std::uint8_t kFinePortamento = 0x92;      // signed period units, once
inline constexpr std::uint8_t kNoteDelay = 0x93;           // next note event struck at tick n
inline constexpr std::uint8_t kNoteCut = 0x94;             // volume 0 at tick n
inline constexpr std::uint8_t kSetTempo = 0x95;            // beats per minute; 0 ignored
inline constexpr std::uint8_t kExtraFinePortamento = 0x96; // signed sixteenths of a period unit, per tick
inline constexpr std::uint8_t kLastCommand = 0x96;
inline constexpr std::uint8_t kEndMarker = 0xFF;           // row, code and argument all 0xFF
}  // namespace code

inline constexpr std::uint8_t kKeepVolume = 0xFF;  // note event argument: keep the channel's volume

// One track event: row 0..63, code, argument.
struct TrackEvent {
  std::uint8_t row;
  std::uint8_t code;
  std::uint8_t argument;
};
static_assert(sizeof(TrackEvent) == kEventBytes);

// A track is one block of 3-byte cells: cell 0 is the header (event count as a little-endian
// 16-bit number counting the end marker, then a zero byte), cells 1..count are the events in
// ascending row order, the last of them the end marker. Allocate 3 x count + 3 bytes.
using Track = TrackEvent;

inline std::uint16_t trackEventCount(const Track* track) {
  return static_cast<std::uint16_t>(track[0].row | (track[0].code << 8));
}
inline void setTrackEventCount(Track* track, std::uint16_t count) {
  track[0] = TrackEvent{static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8), 0};
}
// Event i (0-based) of the track.
inline const TrackEvent& trackEvent(const Track* track, std::uint16_t i) { return track[1 + i]; }
inline TrackEvent* trackEvents(Track* track) { return track + 1; }
inline constexpr TrackEvent kEndEvent{code::kEndMarker, code::kEndMarker, code::kEndMarker};
inline constexpr bool isEndMarker(const TrackEvent& e) { return e.row == 0xFF && e.code == 0xFF && e.argument == 0xFF; }

// Instrument record (65 bytes on disk), numbered from 0.
struct InstrumentRecord {
  std::uint8_t type;          // 0 empty or never played, 1 sample instrument
  char name[32];              // zero-terminated
  char fileName[13];          // up to 12 characters, zero-terminated
  std::uint8_t* sample;       // unsigned 8-bit data (0x80 is silence), or none
  std::uint32_t length;       // bytes
  std::uint16_t rateHz;       // playback rate of note 60
  std::uint8_t volume;        // 0..64 (larger plays as 64)
  std::uint32_t loopStart;    // byte offset
  std::uint32_t loopEnd;      // one past the loop; 0 = no loop (loop start is then 0)
};

// A track reference of a position: while a reader works it holds a track number (`number`);
// the reader's last step resolves every number n to entry n of the track table (`track`),
// which is what the kit plays. Several positions and channels may refer to one track.
struct TrackReference {
  std::uint16_t number;
  const Track* track;
};

// Position record (66 bytes on disk): the source pattern's row count and one track per channel;
// channels beyond the channel count hold none.
struct PositionRecord {
  std::uint16_t rowCount;     // written by readers, not used by the kit
  TrackReference tracks[kMaxChannels];
};

// The header (76 bytes on disk).
struct ModuleRecord {
  std::uint8_t formatCode;       // which reader filled it; 0 = no module
  std::uint32_t size;            // bytes of the blocks the reader allocated for the module
  std::uint32_t fileSize;        // length of the module file, set after a successful read
  char name[32];                 // zero-terminated
  std::uint8_t channelCount;     // 1..16
  std::int8_t panning[kMaxChannels];  // -63 full left, 0 centre, 63 full right
  std::uint8_t instrumentCount;
  InstrumentRecord* instruments;
  std::uint8_t positionCount;
  PositionRecord* positions;
  std::uint16_t trackCount;
  Track** trackTable;            // trackCount + 1 or more entries; entry 0 is always none
  std::uint8_t tempo;            // beats per minute: tempo x 2 / 5 ticks per second
  std::uint8_t speed;            // ticks per row
};

}  // namespace soundkit
