// BRASTEL run on a machine whose DOS keeps its files in memory: what it prints, the exit
// codes of its failures, and the FAR files it writes, read back field by field.
#include "brastel/brastel_program.h"

#include <gtest/gtest.h>

#include <numeric>

#include "far_view.h"
#include "memory_dos.h"
#include "mod_source.h"
#include "player_round_trip.h"

namespace brastel {
namespace {

// Each test runs BRASTEL against a DOS that holds its files in memory and sends standard output
// into `written`.
class BrastelRun : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    // The program path is put in first, so `args` holds only the user's arguments.
    args.insert(args.begin(), "C:\\BRASTEL.EXE");
    return Brastel().run(machine, args);
  }
  test::FarView far(const std::string& path) {
    // A missing or unreadable file fails the test, and an empty view is returned instead.
    const auto* file = dos.find(path);
    EXPECT_NE(file, nullptr) << path;
    if (!file) return {};
    auto view = test::readFarView(file->bytes);
    EXPECT_TRUE(view.has_value()) << "unreadable FAR " << path;
    return view.value_or(test::FarView{});
  }
  // Every failure ends its output with CR LF, a bell, the error number, then CR LF.
  std::string failureText(int error) { return "\r\n\abrastel: error #" + std::to_string(error) + "\r\n"; }

  pc::Machine machine;
  std::string written;  // standard output
  // `dos` is built from `machine` and `written`, so these two must stay declared before it and be
  // constructed first.
  test::MemoryDos dos{machine, written};
};

// A two-pattern song with two samples, one of them looping.
formats::writers::ModWriter smallSong() {
  // Orders 0, 1, 0 play pattern 0 twice. The record fields run as name, length in words, finetune,
  // volume, loop start and loop length in words, then the data.
  auto mod = test::modSource();
  mod.songLength = 3;
  mod.orders[0] = 0;
  mod.orders[1] = 1;
  mod.orders[2] = 0;
  mod.samples[0] = {"bass", 4, 0, 64, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  mod.samples[1] = {"lead", 3, 5, 32, 1, 2, {0x80, 0x7F, 0, 0xFF, 9, 10}};
  mod.note(0, 0, 1, {428, 1, 0xF, 3});
  mod.note(1, 0, 4, {856, 2, 0, 0});
  return mod;
}

TEST(TransposeArgument, LowEightBitsAndZeroForAnythingElse) {
  // The value is kept to its low eight bits: -12 gives 256 - 12 = 244, 300 gives 44, and -1 gives
  // 255.
  EXPECT_EQ(transposeOfArgument("-12"), 244);
  EXPECT_EQ(transposeOfArgument("12"), 12);
  // Leading space is accepted, and a '$' prefix reads the digits as hexadecimal.
  EXPECT_EQ(transposeOfArgument(" 300"), 44);
  EXPECT_EQ(transposeOfArgument("-1"), 255);
  EXPECT_EQ(transposeOfArgument("$10"), 16);
  EXPECT_EQ(transposeOfArgument("up"), 0);
  // Trailing characters, words and the empty string all give 0.
  EXPECT_EQ(transposeOfArgument("12x"), 0);
  EXPECT_EQ(transposeOfArgument(""), 0);
}

TEST_F(BrastelRun, FewerThanTwoArgumentsPrintUsageAndTouchNoFile) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"SONG.MOD"}}) {
    written.clear();
    EXPECT_EQ(run(args), 0);
    EXPECT_NE(written.find("BRASTEL"), std::string::npos);
    EXPECT_TRUE(written.ends_with(std::string(kUsageText) + "\r\n")) << written;
    // With fewer than two arguments the program exits 0 without making a single DOS file call.
    EXPECT_TRUE(dos.calls.empty());
  }
}

TEST_F(BrastelRun, ConvertsAndReportsSuccess) {
  dos.put("SONG.MOD", smallSong().bytes());
  EXPECT_EQ(run({"song.mod", "song.far"}), 0);
  EXPECT_TRUE(written.ends_with("Converting...\r\n\r\nConversion successful.\r\n")) << written;
  // This counts line feeds only; the banner's own lines are part of the total.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3 + 3);  // banner, converting, empty, success
  // Every file handle the run opened must be closed again.
  EXPECT_EQ(dos.openHandles(), 0u);

  test::FarView view = far("SONG.FAR");
  EXPECT_EQ(view.songLength, 3);
  EXPECT_EQ(view.patternCount, 2);
  EXPECT_EQ(view.orders[1], 1);
  ASSERT_EQ(view.patterns.size(), 2u);
  // With no third argument the transpose is 0, so 428 stays note 13.
  EXPECT_EQ(view.patterns[0].cell(0, 0), (std::array<std::uint8_t, 4>{13, 0, 255, 0xF1}));  // transpose 0
  EXPECT_EQ(view.patterns[1].cell(0, 3), (std::array<std::uint8_t, 4>{1, 1, 255, 0}));
  ASSERT_EQ(view.samples.size(), 2u);
  EXPECT_EQ(view.samples[0].data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(view.samples[1].data, (std::vector<std::uint8_t>{0x80, 0x7F, 0, 0xFF, 9, 10}));
  EXPECT_EQ(view.samples[1].volume, 7);
  // Loop start 1 word gives byte 2, and start plus length of 1 + 2 words gives an end at byte 6;
  // loop mode 8 marks a loop.
  EXPECT_EQ(view.samples[1].repeatStart, 2u);
  EXPECT_EQ(view.samples[1].repeatEnd, 6u);
  EXPECT_EQ(view.samples[1].loopMode, 8);
  // Zero bytes left over means the view used up the whole file.
  EXPECT_EQ(view.bytesLeftOver, 0u);
}

TEST_F(BrastelRun, TransposeArgumentShiftsEveryNoteAndWraps) {
  dos.put("SONG.MOD", smallSong().bytes());
  ASSERT_EQ(run({"SONG.MOD", "DOWN.FAR", "-12"}), 0);
  ASSERT_EQ(run({"SONG.MOD", "UP.FAR", "250"}), 0);
  // "twelve" still converts, with a transpose of 0.
  ASSERT_EQ(run({"SONG.MOD", "JUNK.FAR", "twelve"}), 0);
  EXPECT_EQ(far("DOWN.FAR").patterns[0].cell(0, 0)[0], 1);    // 13 - 12
  EXPECT_EQ(far("DOWN.FAR").patterns[1].cell(0, 3)[0], 245);  // 1 - 12 wraps
  EXPECT_EQ(far("UP.FAR").patterns[0].cell(0, 0)[0], 7);      // 13 + 250 wraps
  EXPECT_EQ(far("JUNK.FAR").patterns[0].cell(0, 0)[0], 13);   // not a number: 0
  EXPECT_EQ(far("DOWN.FAR").patterns[0].cell(1, 0)[0], 0);    // no period stays no note
}

TEST_F(BrastelRun, PatternBreaksShortenPatternsAndTheFileEndsAtItsContent) {
  auto mod = test::modSource();
  mod.songLength = 4;
  for (int p = 0; p < 4; ++p) mod.orders[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
  // The four patterns cover a break on row 0, two breaks in one pattern, a break on the last row,
  // and a break in the last pattern.
  mod.note(0, 0, 2, {0, 0, 0xD, 0});   // pattern 0: break on row 0
  mod.note(1, 10, 1, {0, 0, 0xD, 0});  // pattern 1: breaks on rows 10 and 20
  mod.note(1, 20, 4, {0, 0, 0xD, 0});
  mod.note(1, 20, 3, {214, 1, 0, 0});
  mod.note(1, 21, 3, {214, 1, 0, 0});  // dropped with the rows after the break
  mod.note(2, 63, 1, {0, 0, 0xD, 0});  // pattern 2: break on row 63 changes nothing
  mod.note(3, 5, 1, {0, 0, 0xD, 0});   // pattern 3, the last: its dropped rows must not linger
  dos.put("BREAKS.MOD", mod.bytes());
  ASSERT_EQ(run({"BREAKS.MOD", "BREAKS.FAR"}), 0);

  test::FarView view = far("BREAKS.FAR");
  const int expectedRows[] = {1, 21, 64, 6};
  ASSERT_EQ(view.patterns.size(), 4u);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(view.patterns[static_cast<std::size_t>(p)].breakLocation, expectedRows[p]) << "pattern " << p;
    // Each pattern's table is 2 bytes plus 64 bytes for each kept row.
    EXPECT_EQ(view.patterns[static_cast<std::size_t>(p)].tableLength, 2 + 64 * expectedRows[p]) << "pattern " << p;
    EXPECT_EQ(view.patterns[static_cast<std::size_t>(p)].tempo, 6);
    EXPECT_EQ(view.patterns[static_cast<std::size_t>(p)].rows(), expectedRows[p]);
  }
  EXPECT_EQ(view.patterns[0].tableLength, 66);
  // Period 214, two octaves above 856, becomes note 25.
  EXPECT_EQ(view.patterns[1].cell(20, 2)[0], 25);
  // Only four patterns exist, so a fifth length slot stays 0.
  EXPECT_EQ(view.patternLengths[4], 0);
  EXPECT_EQ(view.samples.size(), 0u);
  EXPECT_EQ(view.bytesLeftOver, 0u);
  // The file holds 889 bytes before the patterns, each pattern cut to its kept rows, and the
  // 8-byte sample map, with nothing after them.
  EXPECT_EQ(dos.find("BREAKS.FAR")->bytes.size(), 889u + 66 + (2 + 64 * 21) + 4098 + (2 + 64 * 6) + 8);
}

TEST_F(BrastelRun, SixAndEightChannelFilesAndEightChannelWow) {
  struct Case {
    const char* signature;
    const char* name;
    int channels;
  };
  // A .WOW name read with "M.K." must still give 8 channels.
  const Case cases[] = {{"6CHN", "SIX.MOD", 6}, {"8CHN", "EIGHT.MOD", 8}, {"M.K.", "EIGHT.WOW", 8}};
  for (const Case& c : cases) {
    auto mod = test::modSource(c.signature, c.channels);
    mod.samples[0] = {"s", 2, 0, 64, 0, 1, {9, 8, 7, 6}};
    for (int channel = 0; channel < c.channels; ++channel) mod.note(0, 63, channel + 1, {856, 1, 0, 0});
    dos.put(c.name, mod.bytes());
    ASSERT_EQ(run({c.name, "OUT.FAR"}), 0) << c.name;
    test::FarView view = far("OUT.FAR");
    ASSERT_EQ(view.patterns.size(), 1u);
    for (int channel = 0; channel < 16; ++channel)
      EXPECT_EQ(view.patterns[0].cell(63, channel)[0], channel < c.channels ? 1 : 0) << c.name << " channel " << channel;
    ASSERT_EQ(view.samples.size(), 1u) << c.name;
    EXPECT_EQ(view.samples[0].data, (std::vector<std::uint8_t>{9, 8, 7, 6})) << c.name;
  }
}

TEST_F(BrastelRun, FifteenSampleFileReadsFourChannelPatternsFromOffset600) {
  auto mod = test::modSource();
  // An empty signature makes the writer produce the 15-sample layout, whose patterns start at
  // offset 600.
  mod.signature.clear();  // the 15-sample form
  mod.songLength = 2;
  mod.orders[0] = 1;
  mod.orders[1] = 0;
  mod.samples[14] = {"fifteen", 1, 0, 48, 0, 1, {0x11, 0x22}};
  mod.samples[15] = {"not written", 5};  // a 15-sample file has no record 16
  // Sample 15 is the last one this layout has and shows up as slot 14; its volume of 48 becomes
  // 11.
  mod.note(0, 0, 1, {856, 15, 0, 0});
  mod.note(1, 63, 4, {113, 1, 0, 0});
  dos.put("OLD.MOD", mod.bytes());
  ASSERT_EQ(run({"OLD.MOD", "OLD.FAR"}), 0);
  test::FarView view = far("OLD.FAR");
  EXPECT_EQ(view.songLength, 2);
  EXPECT_EQ(view.orders[0], 1);
  EXPECT_EQ(view.patternCount, 2);
  EXPECT_EQ(view.patterns[0].cell(0, 0), (std::array<std::uint8_t, 4>{1, 14, 255, 0}));
  EXPECT_EQ(view.patterns[1].cell(63, 3)[0], 36);
  ASSERT_EQ(view.samples.size(), 1u);
  EXPECT_EQ(view.samples[0].slot, 14);
  EXPECT_EQ(view.samples[0].volume, 11);
  EXPECT_EQ(view.samples[0].data, (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST_F(BrastelRun, SamplesLongerThanTheBufferAreCopiedWhole) {
  auto mod = test::modSource();
  mod.samples[0].name = "long";
  // 65535 words is the largest MOD length, 131070 bytes; iota fills a repeating 0..255 ramp, and
  // the last byte is set apart so that a truncated copy shows.
  mod.samples[0].lengthWords = 65535;
  mod.samples[0].data.resize(131070);
  std::iota(mod.samples[0].data.begin(), mod.samples[0].data.end(), std::uint8_t{0});
  mod.samples[0].data.back() = 0xAB;
  // The sample after the long one must begin exactly where the long data ends.
  mod.samples[2] = {"after", 1, 0, 64, 0, 1, {0x5A, 0xA5}};
  dos.put("LONG.MOD", mod.bytes());
  ASSERT_EQ(run({"LONG.MOD", "LONG.FAR"}), 0);
  test::FarView view = far("LONG.FAR");
  ASSERT_EQ(view.samples.size(), 2u);
  EXPECT_EQ(view.samples[0].length, 131070u);
  EXPECT_EQ(view.samples[0].data, mod.samples[0].data);
  EXPECT_EQ(view.samples[1].data, (std::vector<std::uint8_t>{0x5A, 0xA5}));
  EXPECT_EQ(view.bytesLeftOver, 0u);
}

TEST_F(BrastelRun, NamedSampleWithoutDataGetsRecordOnlyAndEmptyOnesNothing) {
  auto mod = test::modSource();
  mod.samples[0] = {"", 1, 0, 64, 0, 1, {1, 2}};
  mod.samples[1] = {"text only", 0};
  mod.samples[2] = {"", 0};
  mod.samples[3] = {"", 1, 0, 64, 0, 1, {3, 4}};
  dos.put("S.MOD", mod.bytes());
  ASSERT_EQ(run({"S.MOD", "S.FAR"}), 0);
  test::FarView view = far("S.FAR");
  // 0x0B sets bits 0, 1 and 3: samples 1, 2 and 4 are present, while sample 3 has neither name nor
  // data.
  EXPECT_EQ(view.sampleMap[0], 0x0B);
  ASSERT_EQ(view.samples.size(), 3u);
  // A name without data still gets a record, with length 0.
  EXPECT_EQ(view.samples[1].length, 0u);
  EXPECT_EQ(view.samples[2].data, (std::vector<std::uint8_t>{3, 4}));  // data of sample 4 follows sample 1's
}

TEST_F(BrastelRun, PlayerReadsBackOrdersPatternsAndSamples) {
  auto mod = test::modSource();
  mod.songLength = 5;
  // Orders 2, 0, 1, 1, 2 name three distinct patterns, and pattern 2 is listed first.
  const std::uint8_t orders[] = {2, 0, 1, 1, 2};
  std::copy(std::begin(orders), std::end(orders), mod.orders.begin());
  mod.note(0, 0, 4, {0, 0, 0xD, 0});
  mod.note(1, 10, 1, {0, 0, 0xD, 0});
  mod.note(1, 20, 2, {0, 0, 0xD, 0});
  mod.note(2, 0, 1, {856, 31, 0, 0});
  mod.samples[0] = {"first", 2, 0, 64, 0, 1, {1, 2, 3, 4}};
  mod.samples[4] = {"named, no data", 0};
  mod.samples[30].name = "longer than a block";
  // Sample 31 is 80000 bytes long, with a loop that starts past the data's beginning.
  mod.samples[30].lengthWords = 40000;
  mod.samples[30].loopStartWords = 100;
  mod.samples[30].loopLengthWords = 39000;
  mod.samples[30].data.resize(80000);
  for (std::size_t i = 0; i < mod.samples[30].data.size(); ++i) mod.samples[30].data[i] = static_cast<std::uint8_t>(i * 7);
  const auto bytes = mod.bytes();
  dos.put("TRIP.MOD", bytes);
  ASSERT_EQ(run({"TRIP.MOD", "TRIP.FAR"}), 0);

  test::PlayerSong played = test::loadInPlayer(dos.find("TRIP.FAR")->bytes);
  EXPECT_EQ(played.loadState, brellix::LoadState::loaded);
  // The player's summary is checked against a direct 4-channel read of the MOD bytes, independent
  // of the converter.
  test::expectSameSong(test::summaryOfMod(bytes, 4, false), played.summary, "built song");
  // Samples 1, 5 and 31 have records; the one at index 4 has a name only.
  EXPECT_EQ(played.summary.samples, 3);
  // Rows kept are 1, 21 and 64: a break on row 0, the higher break on row 20, and no break.
  EXPECT_EQ(played.patternRows, (std::vector<int>{1, 21, 64}));
}

TEST_F(BrastelRun, FailuresEndWithTheirErrorNumber) {
  auto song = smallSong().bytes();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> source;  // empty: no source file at all
    bool readOnlyDestination;
    std::size_t freeBytes;
    int error;
  };
  const Case cases[] = {
      {"missing source", {}, false, SIZE_MAX, 2},
      {"read-only destination", song, true, SIZE_MAX, 5},
      {"source ends in the header", std::vector<std::uint8_t>(song.begin(), song.begin() + 1000), false, SIZE_MAX, 100},
      {"source ends in a pattern", std::vector<std::uint8_t>(song.begin(), song.begin() + 1084 + 1500), false, SIZE_MAX, 100},
      {"source ends in sample data", std::vector<std::uint8_t>(song.begin(), song.end() - 3), false, SIZE_MAX, 100},
      {"disk full in the header", song, false, 500, 101},
      {"disk full in sample data", song, false, 889 + 2 * 4098 + 8 + 48 + 4, 101},
  };
  for (const Case& c : cases) {
    // Each case gets a new DOS but shares the same machine and output string.
    test::MemoryDos freshDos(machine, written);
    if (!c.source.empty()) freshDos.put("IN.MOD", c.source);
    if (c.readOnlyDestination) freshDos.put("OUT.FAR", {1, 2, 3}, true);
    // SIZE_MAX means free space does not run out.
    freshDos.freeBytes = c.freeBytes;
    written.clear();
    EXPECT_EQ(run({"IN.MOD", "OUT.FAR"}), c.error) << c.name;
    EXPECT_TRUE(written.ends_with(failureText(c.error))) << c.name << ": " << written;
    EXPECT_EQ(written.find("successful"), std::string::npos) << c.name;
    // Handles must be closed on every failure path too.
    EXPECT_EQ(freshDos.openHandles(), 0u) << c.name;
    if (c.readOnlyDestination) {
      // A destination the program could not open must keep its old bytes.
      EXPECT_EQ(freshDos.find("OUT.FAR")->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    }
  }
}

TEST_F(BrastelRun, DestinationThatIsTheSourceIsRefusedBeforeAnythingIsWritten) {
  auto song = smallSong().bytes();
  // The same file is named with a different case, with a drive prefix, and with forward slashes.
  for (const char* destination : {"SONG.MOD", "song.mod", "C:\\SONG.MOD", "c:/Song.Mod"}) {
    dos.put("SONG.MOD", song);
    written.clear();
    dos.calls.clear();
    // Error 32 is expected, and the source file must come out unchanged.
    EXPECT_EQ(run({"Song.mod", destination}), 32) << destination;
    EXPECT_EQ(dos.find("SONG.MOD")->bytes, song) << destination;
    EXPECT_TRUE(written.ends_with(failureText(32))) << written;
    EXPECT_EQ(written.find("Converting"), std::string::npos);
    // DOS functions 0x3C (create) and 0x40 (write) must never be called.
    EXPECT_EQ(std::count(dos.calls.begin(), dos.calls.end(), 0x3C), 0) << destination;
    EXPECT_EQ(std::count(dos.calls.begin(), dos.calls.end(), 0x40), 0) << destination;
  }
}

}  // namespace
}  // namespace brastel
