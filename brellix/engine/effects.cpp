// The effect handlers.
#include "brellix/engine/effects.h"

#include "brellix/engine/effect_numbers.h"
#include "brellix/engine/pitch_tables.h"

namespace brellix {

namespace {

// Slides stop at the ends of the 16-bit period range instead of wrapping round.
std::uint16_t slidUp(std::uint16_t period, std::uint16_t speed) {
  // Up in pitch means a smaller period; it stops at 1, never 0, the value cells use for no note.
  return period > speed ? static_cast<std::uint16_t>(period - speed) : std::uint16_t{1};
}
std::uint16_t slidDown(std::uint16_t period, std::uint16_t speed) {
  std::uint32_t sum = std::uint32_t{period} + speed;
  return sum > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(sum);
}

void volumeStep(ChannelState& ch, bool evenWhenFine = false) {
  // Fine slides step only on the row; the tick handler calls this without `evenWhenFine`, so it
  // skips them.
  if (ch.fineVolSlide && !evenWhenFine) return;
  std::uint8_t v = static_cast<std::uint8_t>(ch.volume + ch.volSlide);
  // The sum wraps in 8 bits: 3 − 5 gives 254, turned into 0 by the negative slide; 60 + 15 gives
  // 75, held at 64.
  if (v > 64) v = ch.volSlide < 0 ? 0 : 64;
  ch.volume = v;
}

void setUpArpeggio(ChannelState& ch, std::uint8_t p, bool downBaseUp) {
  ch.arpStep = 0;
  const std::uint16_t base = ch.period;  // the cell's period when it has one (already taken over)
  const int note = noteOf(base);
  // Example: note 24 (period 428) with p = 0x37 gives {480, 428, 286} in the down-base-up form.
  const int x = p >> 4, y = p & 15;
  if (downBaseUp) {
    ch.arpPeriods = {periodOf(note - x), base, periodOf(note + y)};
  } else {
    ch.arpPeriods = {base, periodOf(note + x), periodOf(note + y)};
  }
}

void finePortamento(ChannelState& ch, std::uint8_t p, bool up) {
  // Fine and ordinary slides share `slideSpeed`; a fine slide moves the period once here, and the
  // tick handler has no case for it.
  if (p != 0) {
    ch.slideSpeed = p;
    ch.finePorta = true;
  } else if (!ch.finePorta) {
    // Without a fine slide to repeat, the ordinary slide runs on with the remembered speed.
    ch.effect = up ? effect::kPortaUp : effect::kPortaDown;
  }
  if (ch.finePorta) {
    ch.period = up ? slidUp(ch.period, ch.slideSpeed) : slidDown(ch.period, ch.slideSpeed);
    ch.outPeriod = ch.period;
  }
}

void portamento(ChannelState& ch, std::uint8_t p, bool up) {
  // A zero parameter keeps the ordinary slide on its remembered speed, or, after a fine slide,
  // repeats that fine step at once.
  if (p != 0) {
    ch.slideSpeed = p;
    ch.finePorta = false;
  } else if (ch.finePorta) {
    ch.effect = up ? effect::kFinePortaUp : effect::kFinePortaDown;
    finePortamento(ch, 0, up);
  }
}

void tonePortamentoSetUp(ChannelState& ch, const RowCommand& cmd) {
  // Without a note an existing target is kept; a first slide without one targets the sounding
  // period and stays put.
  if (cmd.period != 0) {
    ch.portaTarget = cmd.period;
  } else if (ch.portaTarget == 0) {
    ch.portaTarget = ch.outPeriod;
  }
  std::uint8_t p = cmd.parameter;
  if (p == 0) {
    int remembered = ch.portaSpeed < 0 ? -ch.portaSpeed : ch.portaSpeed;
    p = static_cast<std::uint8_t>(remembered & 0xFF);
  }
  // The 16-bit difference read as signed gives the direction: from 428 towards 856 it is +428, so
  // the period rises.
  bool upwards = static_cast<std::int16_t>(static_cast<std::uint16_t>(ch.portaTarget - ch.outPeriod)) >= 0;
  ch.portaSpeed = static_cast<std::int16_t>(upwards ? p : -p);
  ch.period = ch.outPeriod;  // the slide starts from the sounding pitch
}

void volumeSlideSetUp(ChannelState& ch, std::uint8_t p) {
  if (p != 0) {
    ch.fineVolSlide = false;
    // Below 16 the low nibble slides down, otherwise the high nibble slides up: 0x0A gives −10,
    // 0x3A gives +3.
    ch.volSlide = static_cast<std::int8_t>(p < 16 ? -(p & 15) : (p >> 4));
  } else if (ch.fineVolSlide) {
    volumeStep(ch, true);
  }
}

void fineVolumeSlide(ChannelState& ch, std::uint8_t p, bool up) {
  if (p != 0) {
    ch.fineVolSlide = true;
    // Only the low nibble counts; a zero parameter does nothing after an ordinary slide.
    ch.volSlide = static_cast<std::int8_t>(up ? (p & 15) : -(p & 15));
  }
  if (ch.fineVolSlide) volumeStep(ch, true);
}

void tonePortamentoTick(ChannelState& ch) {
  if (ch.portaTarget == 0 || ch.portaSpeed == 0) return;
  std::uint16_t q = static_cast<std::uint16_t>(ch.period + ch.portaSpeed);
  // Each step stops at the target, as does a downward sum that wrapped below zero.
  if (ch.portaSpeed > 0) {
    if (q > ch.portaTarget) q = ch.portaTarget;
  } else if (static_cast<std::int16_t>(q) < 0 || q < ch.portaTarget) {
    q = ch.portaTarget;
  }
  ch.period = q;
  ch.outPeriod = q;
}

void vibratoTick(ChannelState& ch) {
  // Bits 2..6 of the position pick the entry and bit 7 the sign, so one whole wave is 256
  // positions.
  int s = VibratoSine[(ch.vibPosition >> 2) & 31];
  // Depth 8 at the peak (255) gives 255 × 8 × 2 >> 8 = 15.
  int delta = (s * ch.vibDepth * 2) >> 8;
  if (ch.vibPosition & 0x80) delta = -delta;
  ch.outPeriod = static_cast<std::uint16_t>(ch.period + delta);
  ch.vibPosition = static_cast<std::uint8_t>(ch.vibPosition + ch.vibSpeed);
}

}  // namespace

void rowEffect(ChannelState& ch, SongPosition& pos, const RowCommand& cmd) {
  const bool vibratoGoesOn = cmd.effect == effect::kVibrato || cmd.effect == effect::kVibratoVolSlide;
  // A row that keeps vibrato keeps its offset; an earlier plain arpeggio always falls back to the
  // base.
  if (ch.effect == effect::kArpeggio ||
      ((ch.effect == effect::kVibrato || ch.effect == effect::kVibratoVolSlide) && !vibratoGoesOn)) {
    ch.outPeriod = ch.period;  // the arpeggio or vibrato offset ends
  }
  if (cmd.period != 0) ch.period = cmd.period;
  ch.effect = cmd.effect;
  ch.parameter = cmd.parameter;

  const std::uint8_t p = cmd.parameter;
  switch (cmd.effect) {
    case effect::kArpeggio:
      setUpArpeggio(ch, p, false);
      break;
    case effect::kArpeggioDownBaseUp:
    case effect::kArpeggioFourStep:
      setUpArpeggio(ch, p, true);
      break;
    case effect::kPortaUp:
      portamento(ch, p, true);
      break;
    case effect::kPortaDown:
      portamento(ch, p, false);
      break;
    case effect::kFinePortaUp:
      finePortamento(ch, p, true);
      break;
    case effect::kFinePortaDown:
      finePortamento(ch, p, false);
      break;
    case effect::kTonePorta:
      tonePortamentoSetUp(ch, cmd);
      break;
    case effect::kVibrato:
      if (p & 15) ch.vibDepth = p & 15;
      if (p >> 4) ch.vibSpeed = static_cast<std::uint8_t>((p >> 4) * 4);
      break;
    case effect::kTonePortaVolSlide:
    case effect::kVibratoVolSlide:
    case effect::kVolumeSlide:
      volumeSlideSetUp(ch, p);
      break;
    case effect::kFineVolumeUp:
      fineVolumeSlide(ch, p, true);
      break;
    case effect::kFineVolumeDown:
      fineVolumeSlide(ch, p, false);
      break;
    case effect::kPositionJump:
      pos.nextOrder = p;
      // Row 1 of order p, or past the end when p is beyond the last play order.
      pos.nextRow = pos.nextOrder <= pos.lastPlayOrder ? 1 : SongPosition::kPastEnd;
      break;
    case effect::kSetVolume:
      ch.volume = p > 64 ? 64 : p;
      break;
    case effect::kPatternBreak:
      // When row 1 is already set, as by a jump or another break on this row, the order is not
      // advanced again; the row parameter is unused.
      if (pos.nextRow != 1) ++pos.nextOrder;
      pos.nextRow = pos.nextOrder > pos.lastPlayOrder ? SongPosition::kPastEnd : 1;
      break;
    case effect::kSetSpeed:
      // Above 48 a tempo, 1..48 ticks per row; 0 changes nothing.
      if (p > 48) {
        pos.tempo = p;
      } else if (p != 0) {
        pos.speed = p;
      }
      break;
    default:
      break;
  }
  // A new note sounds at once, except under tone portamento, where it is the target.
  if (cmd.period != 0 && ch.effect != effect::kTonePorta) ch.outPeriod = cmd.period;
}

void tickEffect(ChannelState& ch) {
  switch (ch.effect) {
    case effect::kArpeggio:
    case effect::kArpeggioDownBaseUp:
      ch.arpStep = static_cast<std::uint8_t>(ch.arpStep + 1);
      // Steps 1, 2, 3 play entries 0, 1, 2, then the count restarts; setUpArpeggio zeroes it on
      // each arpeggio row.
      if (ch.arpStep == 1) {
        ch.outPeriod = ch.arpPeriods[0];
      } else if (ch.arpStep == 2) {
        ch.outPeriod = ch.arpPeriods[1];
      } else {
        ch.outPeriod = ch.arpPeriods[2];
        ch.arpStep = 0;
      }
      break;
    case effect::kArpeggioFourStep:
      ch.arpStep = static_cast<std::uint8_t>(ch.arpStep + 1);
      // With entries {down, base, up} this plays base, up, base, down.
      if (ch.arpStep == 1 || ch.arpStep == 3) {
        ch.outPeriod = ch.arpPeriods[1];
      } else if (ch.arpStep == 2) {
        ch.outPeriod = ch.arpPeriods[2];
      } else {
        ch.outPeriod = ch.arpPeriods[0];
        ch.arpStep = 0;
      }
      break;
    case effect::kPortaUp:
      ch.period = slidUp(ch.period, ch.slideSpeed);
      ch.outPeriod = ch.period;
      break;
    case effect::kPortaDown:
      ch.period = slidDown(ch.period, ch.slideSpeed);
      ch.outPeriod = ch.period;
      break;
    case effect::kTonePorta:
      tonePortamentoTick(ch);
      break;
    case effect::kVibrato:
      vibratoTick(ch);
      break;
    case effect::kTonePortaVolSlide:
      tonePortamentoTick(ch);
      volumeStep(ch);
      break;
    case effect::kVibratoVolSlide:
      vibratoTick(ch);
      volumeStep(ch);
      break;
    case effect::kVolumeSlide:
    case effect::kFineVolumeUp:
    case effect::kFineVolumeDown:
      volumeStep(ch);
      break;
    default:
      break;
  }
}

}  // namespace brellix
