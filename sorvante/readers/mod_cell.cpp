// Writing MOD-style cells.
#include "sorvante/readers/mod_cell.h"

#include <algorithm>

namespace sorvante {

namespace {

namespace code = soundkit::code;

void writeEffect(TrackColumn& column, std::uint8_t row, std::uint8_t effect, std::uint8_t parameter) {
  // x is the high and y the low nibble; only the E commands use them.
  const std::uint8_t x = parameter >> 4, y = parameter & 0x0F;
  switch (effect) {
    case 0x0:
      // Effect 0 with parameter 0 is no effect at all, so nothing is written.
      if (parameter) column.add(row, code::kArpeggio, parameter);
      return;
    // The slide is clamped to 127 so it fits a signed byte; parameter 200 gives -127 for effect 1
    // and 127 for effect 2.
    case 0x1: return column.add(row, code::kPortamento, static_cast<std::int8_t>(-std::min<int>(parameter, 127)));
    case 0x2: return column.add(row, code::kPortamento, static_cast<std::int8_t>(std::min<int>(parameter, 127)));
    case 0x4: return column.add(row, code::kVibrato, parameter);
    case 0x5: return column.add(row, code::kTonePortamentoSlide, modSlideStep(parameter));
    case 0x6: return column.add(row, code::kVibratoSlide, modSlideStep(parameter));
    case 0x7: return column.add(row, code::kTremolo, parameter);
    case 0x9: return column.add(row, code::kSampleOffset, parameter);
    case 0xA: return column.add(row, code::kVolumeSlide, modSlideStep(parameter));
    case 0xB: return column.add(row, code::kPositionJump, parameter);
    // The pattern-break parameter is dropped, and 0 is always written.
    case 0xD: return column.add(row, code::kPatternBreak, std::uint8_t{0});
    case 0xE:
      switch (x) {
        // E1y slides down by y and E2y slides up, so E13 gives -3 and E23 gives 3.
        case 0x1: return column.add(row, code::kFinePortamento, static_cast<std::int8_t>(-y));
        case 0x2: return column.add(row, code::kFinePortamento, y);
        case 0x9: return column.add(row, code::kRetrigger, y);
        case 0xA: return column.add(row, code::kFineVolumeSlide, y);
        case 0xB: return column.add(row, code::kFineVolumeSlide, static_cast<std::int8_t>(-y));
        case 0xC: return column.add(row, code::kNoteCut, y);
      }
      return;
    case 0xF:
      // Values 1 to 31 set the speed and every other value, including 0, sets the tempo: F06 gives
      // speed 6, F7D gives tempo 125.
      if (parameter >= 1 && parameter <= 31) return column.add(row, code::kSetSpeed, parameter);
      return column.add(row, code::kSetTempo, parameter);
  }
  // 3 and 0xC were written with the note; 8 has no command.
}

}  // namespace

std::int8_t modSlideStep(std::uint8_t parameter) {
  // The high nibble wins when it is set: 0x40 gives 4, 0x45 also gives 4, 0x05 gives -5 and 0x00
  // gives 0.
  return parameter >= 16 ? static_cast<std::int8_t>(parameter >> 4) : static_cast<std::int8_t>(-parameter);
}

void writeModCell(ReaderContext& context, TrackColumn& column, std::uint8_t row, const ModCell& cell,
                  std::optional<std::uint8_t>& lastInstrument, std::uint8_t instrumentSlots) {
  const soundkit::InstrumentRecord* instruments = context.module.instruments;
  const std::optional<std::uint8_t> note = cell.note;
  const std::uint8_t instrument = cell.instrument;
  const std::uint8_t parameter = cell.parameter;
  std::uint8_t effect = cell.effect;
  std::optional<std::uint8_t> volume;
  // A C command's volume is clamped to kMaxVolume.
  if (effect == 0xC) volume = std::min<std::uint8_t>(parameter, soundkit::kMaxVolume);
  // An instrument beyond the instrument array selects nothing.
  const bool known = instrument != 0 && instrument <= instrumentSlots;
  if (known) {
    const std::uint8_t k = instrument - 1;
    // A new instrument is written in full; a repeat of the same instrument with neither note nor
    // volume restores that instrument's own volume.
    if (k != lastInstrument) column.addInstrument(context, row, k);
    else if (!note && !volume) column.add(row, code::kSetVolume, instruments[k].volume);
    // Only known instruments are remembered, so an out-of-range one leaves the column's last
    // instrument as it was.
    lastInstrument = k;
  }
  // EDx is a note delay only with a note and x from 1 to 15; ED3 gives delay 3, and setting the
  // effect to 8 makes writeEffect write nothing more.
  if (effect == 0xE && parameter >= 0xD1 && parameter <= 0xDF && note) {
    column.add(row, code::kNoteDelay, static_cast<std::uint8_t>(parameter & 0x0F));
    effect = 0x8;  // used up
  }
  if (effect == 0x3) {
    // Tone portamento is written before the note, and the effect is marked used up in the same
    // way.
    column.add(row, code::kTonePortamento, parameter);
    effect = 0x8;
  }
  if (note) {
    // A note with a known instrument takes that instrument's volume unless a C command set one;
    // otherwise kKeepVolume is passed.
    if (known && effect != 0xC) volume = instruments[instrument - 1].volume;
    column.add(row, *note, volume.value_or(soundkit::kKeepVolume));
  } else if (volume) {
    // A C command without a note becomes a plain volume change.
    column.add(row, code::kSetVolume, *volume);
  }
  writeEffect(column, row, effect, parameter);
}

}  // namespace sorvante
