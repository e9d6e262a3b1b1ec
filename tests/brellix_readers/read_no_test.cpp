// "NO" reader on built fixtures: header, order list, packed cells with empty fields, channel
// counts outside 1..16, unsigned samples and truncated files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/no_effect.h"
#include "brellix/readers/readers.h"
#include "loaded_module.h"
#include "run_reader.h"
#include "formats/writers/no_writer.h"

namespace brellix {
namespace {

using testing::LoadedModule;
using formats::writers::NoCell;
using formats::writers::NoFile;
using formats::writers::NoPattern;
using formats::writers::NoSample;
using formats::writers::noEmptyCell;
using testing::runReader;

// Builds 64 rows of channels cells, all noEmptyCell, then places each listed cell at its
// zero-based row and channel.
NoPattern patternWith(unsigned channels, std::vector<std::tuple<unsigned, unsigned, NoCell>> cells) {
  NoPattern pattern;
  pattern.rows.assign(64, std::vector<NoCell>(channels, noEmptyCell));
  for (const auto& [row, channel, cell] : cells) pattern.rows[row][channel] = cell;
  return pattern;
}

// Four channels with orders {2, 0}. The resize leaves samples 3 and 4 without data. Sample 5's
// loop (8 + 4) runs past its 10 bytes.
NoFile smallSong() {
  NoFile file;
  file.title = "No Song";
  file.channels = 4;
  file.orders = {2, 0};
  file.samples = {
      NoSample{.name = "Ping", .volume = 40, .length = 4, .loopStart = 1, .loopLength = 2, .data = {0x80, 0x81, 0x7F, 0x00}},
      NoSample{.name = "Loop too long", .volume = 64, .length = 10, .loopStart = 0, .loopLength = 11, .data = std::vector<std::uint8_t>(10, 0x90)},
  };
  file.samples.resize(5);
  file.samples[4] = NoSample{.name = "Loop moved", .length = 10, .loopStart = 8, .loopLength = 4, .data = std::vector<std::uint8_t>(10, 0x70)};
  file.patterns = {
      patternWith(4, {{0, 0, {0xC5, 0x03, 0x0F, 0x08}},    // note 5, instrument 16, speed 8
                      {1, 1, {0x40, 0x00, 0xFF, 0xFF}},    // instrument 2 without a note
                      {2, 2, {0x05, 0xFF, 0xFF, 0xFF}},    // note without an instrument
                      {3, 3, {0xFF, 0x50, 0xFA, 0xFF}}}),  // set volume from b2 and b1
      patternWith(4, {}),
      patternWith(4, {{0, 0, {0x0D, 0x00, 0x2A, 0x00}},    // pattern break on row 1
                      {0, 1, {0x3F, 0x0F, 0x00, 0x00}}}),
  };
  return file;
}

// Orders {2, 0} become 3 and 1, so order 2 plays file pattern 0 and order 1 plays pattern 2. The
// break in pattern 2 cuts it to 1 row. The title is padded to 29 characters.
TEST(NoReader, SmallSongLoads) {
  LoadedModule fixture;
  Module& module = fixture.module;
  runReader(readNoModule, module, smallSong().build());

  EXPECT_EQ(module.formatId, FormatId::noModule);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  EXPECT_EQ(module.title(), std::string("No Song") + std::string(22, ' '));
  EXPECT_EQ(module.channelCount, 4);
  EXPECT_EQ(module.initialSpeed, 6);
  EXPECT_EQ(module.initialTempo, 125);
  EXPECT_EQ(module.restartOrder, 1);
  EXPECT_EQ(module.songLength, 2);
  EXPECT_EQ(module.patternNumberAt(1), 3);
  EXPECT_EQ(module.patternNumberAt(2), 1);

  // In this test a 0xFF byte marks an empty field, so a cell keeps only the instrument or only the
  // period.
  EXPECT_EQ(module.cellAt(2, 1, 1), (Cell{.instrument = 16, .period = 1283, .effect = 16, .parameter = 8}));
  EXPECT_EQ(module.cellAt(2, 2, 2), (Cell{.instrument = 2}));
  EXPECT_EQ(module.cellAt(2, 3, 3), (Cell{.period = 1283}));
  EXPECT_EQ(module.cellAt(2, 4, 4), (Cell{.instrument = 4 * 0 + 0 + 1, .effect = 13, .parameter = 41}));
  EXPECT_EQ(module.cellAt(2, 5, 1), Cell{});
  EXPECT_EQ(module.findPattern(1)->rowCount(), 64);
  EXPECT_EQ(module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 808, .effect = 14, .parameter = 1}));
  EXPECT_EQ(module.cellAt(1, 1, 2), (Cell{.instrument = 61, .period = 45}));
  EXPECT_EQ(module.findPattern(3)->rowCount(), 1);

  const Sample* ping = module.findSample(1);
  EXPECT_EQ(ping->name(), std::string("Ping") + std::string(26, ' '));
  ASSERT_NE(ping->header(), nullptr);
  EXPECT_EQ(ping->header()->volume, 40);
  EXPECT_EQ(ping->header()->loopStart, 1u);
  EXPECT_EQ(ping->header()->loopLength, 2u);
  // Sample data is unsigned: 0x80 → 0, 0x81 → 1, 0x7F → -1 and 0x00 → -128.
  EXPECT_EQ(ping->header()->byteAt(0), 0);
  EXPECT_EQ(ping->header()->byteAt(1), 1);
  EXPECT_EQ(ping->header()->byteAt(2), -1);
  EXPECT_EQ(ping->header()->byteAt(3), -128);
  EXPECT_EQ(module.findSample(2)->header()->loopLength, 0u) << "a loop longer than the sample is no loop";
  EXPECT_EQ(module.findSample(3)->header(), nullptr);
  // Unlike the MOD case, the loop start stays at 8 and the loop length is cut to 10 - 8 = 2.
  const SampleHeader* moved = module.findSample(5)->header();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->loopStart, 8u);
  EXPECT_EQ(moved->loopLength, 2u);
  EXPECT_EQ(moved->byteAt(9), 0x70 - 128) << "data of samples without data is skipped correctly";
  // 64 sample slots exist although the file lists 5.
  EXPECT_EQ(module.sampleCount(), 64u);
}

// With byte 4 changed the reader does not claim the file, so loadState stays none while formatId
// is already noModule.
TEST(NoReader, OtherSignatureIsNotClaimed) {
  std::vector<std::uint8_t> bytes = smallSong().build();
  bytes[4] = 0x15;
  LoadedModule fixture;
  runReader(readNoModule, fixture.module, bytes);
  EXPECT_EQ(fixture.module.loadState, LoadState::none);
  EXPECT_EQ(fixture.module.formatId, FormatId::noModule);
}

// One channel case: fileChannels is the count written to the file, and played is the count
// expected after loading.
struct ChannelCase {
  unsigned fileChannels;
  std::uint8_t played;
};

// Channel counts the mixer cannot play: none gets one silent channel, more than 16 are
// read past so that the later patterns and the samples are still found.
TEST(NoReader, ChannelCountsOutsideOneToSixteen) {
  // Channel ch gets note 1 + ch, so the last played channel must hold PeriodTable[played]. With 17
  // or 40 channels that is still channel 16's own note: the extra channels are skipped and the
  // channels that play are not moved. Byte 1 of the sample being 0x82 - 0x80 = 2 shows that the
  // data after the wide patterns was still found.
  for (const ChannelCase c : {ChannelCase{0, 1}, ChannelCase{16, 16}, ChannelCase{17, 16}, ChannelCase{40, 16}}) {
    NoFile file;
    file.channels = c.fileChannels;
    file.orders = {0, 1};
    std::vector<std::tuple<unsigned, unsigned, NoCell>> cells;
    for (unsigned ch = 0; ch < c.fileChannels; ++ch) cells.push_back({0, ch, NoCell{static_cast<std::uint8_t>(1 + ch), 0, 0, 0}});
    file.patterns = {patternWith(c.fileChannels, cells), patternWith(c.fileChannels, cells)};
    file.samples = {NoSample{.length = 2, .data = {0x81, 0x82}}};
    LoadedModule fixture;
    runReader(readNoModule, fixture.module, file.build());
    const std::string what = std::to_string(c.fileChannels) + " channels";
    ASSERT_EQ(fixture.module.loadState, LoadState::loaded) << what;
    EXPECT_EQ(fixture.module.channelCount, c.played) << what;
    if (c.fileChannels > 0) {
      EXPECT_EQ(fixture.module.cellAt(2, 1, c.played).period, PeriodTable[c.played]) << what;
    }
    EXPECT_EQ(fixture.module.cellAt(2, 1, 17), Cell{}) << what;
    ASSERT_NE(fixture.module.findSample(1)->header(), nullptr) << what;
    EXPECT_EQ(fixture.module.findSample(1)->header()->byteAt(1), 2) << what;
  }
}

// 128 orders with no end marker give a song length of 128.
TEST(NoReader, OrderListWithoutEndMarkerPlaysAll128) {
  NoFile file;
  file.orders.assign(128, 0);
  file.patterns = {patternWith(4, {})};
  LoadedModule fixture;
  runReader(readNoModule, fixture.module, file.build());
  EXPECT_EQ(fixture.module.songLength, 128);
  EXPECT_EQ(fixture.module.patternNumberAt(128), 1);
}

// Both cut lengths end the read with streamFailed. Dropping the last 5 bytes leaves sample 5 with
// 5 bytes, so its loop start of 8 lies past the end and the loop is removed.
TEST(NoReader, TruncatedFiles) {
  const std::vector<std::uint8_t> bytes = smallSong().build();
  for (std::size_t keep : {std::size_t{300}, std::size_t{3197 + 1000}}) {
    LoadedModule fixture;
    runReader(readNoModule, fixture.module, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed) << keep;
  }
  LoadedModule fixture;
  runReader(readNoModule, fixture.module, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5));
  EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
  ASSERT_NE(fixture.module.findSample(5)->header(), nullptr);
  EXPECT_EQ(fixture.module.findSample(5)->header()->length, 5u);
  EXPECT_EQ(fixture.module.findSample(5)->header()->loopLength, 0u);
}

}  // namespace
}  // namespace brellix
