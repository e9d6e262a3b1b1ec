// Constant pitch tables: periods of the 856-for-C table, the period-to-note map and the vibrato sine.
#pragma once

#include <array>
#include <cstdint>

namespace brellix {

// A period p plays 3,584,000 / p sample bytes per second.
inline constexpr std::uint32_t kPeriodClockHz = 3'584'000;

// Index = note number 0..83, twelve per octave, C first.
inline constexpr std::array<std::uint16_t, 84> PeriodTable = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 227,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,   //
    53,   50,   48,   45,   42,   40,   38,   36,   34,   32,   30,  28,   //
    27,   25,   24,   22,   21,   20,   19,   18,   17,   16,   15,  14};

// Each entry lies about half a semitone above the pitch of the same PeriodTable entry.
inline constexpr std::array<std::uint16_t, 84> BoundaryTable = {
    1664, 1570, 1482, 1399, 1321, 1247, 1177, 1110, 1048, 989, 934, 881,  //
    832,  785,  741,  699,  660,  623,  588,  555,  524,  494, 466, 440,  //
    416,  392,  370,  350,  330,  312,  294,  278,  262,  247, 233, 220,  //
    208,  196,  185,  175,  165,  155,  147,  139,  131,  123, 116, 110,  //
    104,  98,   92,   87,   82,   78,   73,   69,   65,   62,  58,  55,   //
    51,   49,   46,   43,   41,   39,   37,   35,   33,   31,  29,  27,   //
    26,   24,   23,   21,   20,   19,   18,   17,   16,   15,  14,  14};

// One half wave of the vibrato.
inline constexpr std::array<std::uint8_t, 32> VibratoSine = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// NoteOfPeriod: low byte = note 12 * octave + semitone, high byte = 16 * octave + semitone.
struct NoteTable {
  std::array<std::uint16_t, 2048> entries{};
};

// Built once at start-up: every period is rounded to the nearest note.
constexpr NoteTable buildNoteTable() {
  NoteTable table;
  for (int period = 0; period < 2048; ++period) {
    int octave = -1;
    for (int j = 0; j < 7; ++j) {
      if (period > BoundaryTable[12 * j + 11]) {
        octave = j;
        break;
      }
    }
    if (octave < 0) continue;  // periods of 14 and below: note 0
    int semitone = 0;
    while (semitone < 11 && !(BoundaryTable[12 * octave + semitone] < period)) ++semitone;
    table.entries[period] = static_cast<std::uint16_t>((16 * octave + semitone) * 256 + (12 * octave + semitone));
  }
  return table;
}

inline constexpr NoteTable NoteOfPeriod = buildNoteTable();

// Periods of 2048 and above (reached by long slides) count as the lowest note.
constexpr std::uint8_t noteOf(std::uint32_t period) {
  return period < 2048 ? static_cast<std::uint8_t>(NoteOfPeriod.entries[period] & 0xFF) : 0;
}

constexpr std::uint16_t periodOf(int note) {
  return PeriodTable[static_cast<std::size_t>(note < 0 ? 0 : (note > 83 ? 83 : note))];
}

// The OKT reader's 36-entry table, indexed from 1: entries 12..47 of PeriodTable.
constexpr std::uint16_t oktPeriod(int index) { return periodOf(index + 11); }

static_assert(noteOf(856) == 12 && noteOf(428) == 24 && noteOf(1712) == 0 && noteOf(113) == 47);
static_assert(noteOf(840) == 12 && noteOf(830) == 13 && noteOf(14) == 0 && noteOf(0) == 0);

}  // namespace brellix
