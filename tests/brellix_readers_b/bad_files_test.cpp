// Every hostile file of the shared bad/ set offered straight to each of the ULT, "PS16", MED,
// "NO" and FAR readers (whatever its signature, so that files too short for the loader reach
// them as well), and through the loader: no crash and no read outside a buffer (this test also
// runs under the sanitizers), a load result these readers can give, and a consistent model.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "brellix/model/module_dump.h"
#include "brellix/readers/readers.h"
#include "module_files.h"
#include "reader_harness.h"

namespace brellix::testing {
namespace {

struct NamedReader {
  const char* name;
  ReaderEntry read;
};

const NamedReader kReaders[] = {
    {"ULT", readUlt}, {"PS16", readPs16}, {"MED", readMed}, {"NO", readNoModule}, {"FAR", readFar},
};

// Checks what one of these readers left; empty when all is well.
std::string problems(const Module& m) {
  static const std::set<LoadState> possible = {LoadState::none, LoadState::loaded, LoadState::streamFailed,
                                               LoadState::outOfMemory, LoadState::refused};
  if (!possible.count(m.loadState)) return "load state " + std::to_string(static_cast<int>(m.loadState));
  if (m.loadState == LoadState::refused && m.formatId != FormatId::far) return "refused, not FAR";
  // A song that has orders to play has channels to play them on.
  if (m.songLength > 0 && (m.channelCount < 1 || m.channelCount > 16)) return "channel count";
  if (m.songLength > Module::kOrderTableSize) return "song length";
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const SampleHeader* h = m.findSample(static_cast<std::uint16_t>(n))->header();
    if (!h) continue;
    if (h->length > 0 && !h->data && m.loadState != LoadState::outOfMemory) return "sample without data";
    if (h->loopStart > h->length || h->loopLength > h->length - h->loopStart) return "loop outside the sample";
  }
  for (std::size_t p = 1; p < m.patternCount(); ++p) {
    const Pattern* pattern = m.findPattern(static_cast<std::uint16_t>(p));
    for (int c = 1; c <= pattern->slotCount(); ++c)
      if (pattern->trackNumber(c) != 0 && pattern->trackNumber(c) >= m.trackCount()) return "pattern names a missing track";
  }
  return {};
}

TEST(BadFilesB, EveryFileThroughEachReader) {
  const auto files = badFiles();
  ASSERT_GT(files.size(), 50u);
  for (const std::string& path : files) {
    const std::vector<std::uint8_t> bytes = readModuleFile(path);
    for (const NamedReader& reader : kReaders) {
      SCOPED_TRACE(path + " through " + reader.name);
      FixtureModule fixture;
      fixture.module.setFileName("BAD", ".MOD");
      runReader(reader.read, fixture.module, bytes);
      EXPECT_EQ(problems(fixture.module), "");
      EXPECT_FALSE(dumpModule(fixture.module, TrackDetail::cells).empty());
    }
  }
}

TEST(BadFilesB, EveryFileThroughTheLoader) {
  for (const std::string& path : badFiles()) {
    SCOPED_TRACE(path);
    const std::vector<std::uint8_t> bytes = readModuleFile(path);
    FixtureModule fixture;
    loadBytes(fixture.module, bytes, std::filesystem::path(path).stem().string().substr(0, 8), ".BAD");
    const FormatId id = fixture.module.formatId;
    if (id != FormatId::ult && id != FormatId::ps16 && id != FormatId::medMmd0 && id != FormatId::medMmd1 &&
        id != FormatId::noModule && id != FormatId::far)
      continue;
    EXPECT_EQ(problems(fixture.module), "");
    EXPECT_NE(fixture.module.loadState, LoadState::none);
  }
}

}  // namespace
}  // namespace brellix::testing
