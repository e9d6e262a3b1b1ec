// Every hostile file of the shared bad/ set, through the loader (as it is, and padded with zeros
// to the 2048-byte header buffer so that short files reach the readers too) and straight into
// each reader that must stand on its own (ULT, "PS16", MED, "NO", FAR, whatever the signature):
// no crash, no read outside a buffer and no hang (this test also runs under the sanitizers), a
// load result the reader can give, a model that can be walked from end to end, and a song that
// plays for a while without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "brellix/model/module_dump.h"
#include "brellix/readers/readers.h"
#include "loaded_module.h"
#include "module_files.h"
#include "run_reader.h"
#include "song_player.h"

namespace brellix::testing {
namespace {

bool isMod(FormatId id) {
  return id == FormatId::modWithTrailer || id == FormatId::modMK || id == FormatId::modFLT4 || id == FormatId::mod15Samples ||
         id == FormatId::modWow || id == FormatId::modMultiChannel;
}

// The load states a reader may end with once it has claimed a file.
std::set<LoadState> statesOf(FormatId format) {
  switch (format) {
    case FormatId::okt:
      return {LoadState::loaded, LoadState::outOfMemory};
    case FormatId::mtm:
    case FormatId::far:
      return {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory, LoadState::refused};
    case FormatId::jmplay:
      return {LoadState::refused};
    default:
      if (isMod(format)) return {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory, LoadState::unreadable};
      return {LoadState::loaded, LoadState::streamFailed, LoadState::outOfMemory};
  }
}

// What a reader left behind; empty when all is well.
std::string problems(const Module& m) {
  if (m.loadState == LoadState::none) return m.sampleCount() > 1 || m.patternCount() > 1 ? "unclaimed, yet filled" : "";
  if (!statesOf(m.formatId).contains(m.loadState))
    return "load state " + std::to_string(static_cast<int>(m.loadState)) + " of format " + std::to_string(static_cast<int>(m.formatId));
  // A song that has orders to play has channels to play them on.
  if (m.songLength > 0 && (m.channelCount < 1 || m.channelCount > 16)) return "channel count";
  if (m.songLength > Module::kOrderTableSize) return "song length";
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const SampleHeader* h = m.findSample(static_cast<std::uint16_t>(n))->header();
    if (!h) continue;
    if (h->length > 0 && !h->data && m.loadState != LoadState::outOfMemory) return "sample without data";
    if (h->volume > 64 && m.formatId != FormatId::far && m.formatId != FormatId::noModule && m.formatId != FormatId::medMmd0 &&
        m.formatId != FormatId::medMmd1)
      return "volume above 64";
    if (h->loopStart > h->length || h->loopLength > h->length - h->loopStart) return "loop outside the sample";
  }
  for (std::size_t p = 1; p < m.patternCount(); ++p) {
    const Pattern* pattern = m.findPattern(static_cast<std::uint16_t>(p));
    for (int c = 1; c <= pattern->slotCount(); ++c)
      if (pattern->trackNumber(c) != 0 && pattern->trackNumber(c) >= m.trackCount()) return "pattern names a missing track";
  }
  return {};
}

// The readers whose play a minute of each hostile file is worth (their fuzzing found faults
// that only showed in play).
bool playedAfterLoading(FormatId format) {
  return format == FormatId::composer669 || format == FormatId::s3m || format == FormatId::s3mEarly || format == FormatId::stm ||
         format == FormatId::okt || format == FormatId::mtm;
}

void checkLoad(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& extension) {
  LoadedModule loaded;
  loaded.settings.halveLongSamples = true;
  Module& m = loaded.load(bytes, name, extension);
  if (bytes.size() < 2048) {
    EXPECT_EQ(m.loadState, LoadState::unreadable);
    return;
  }
  EXPECT_EQ(problems(m), "");
  // Touches every cell and every sample byte the model claims to hold.
  EXPECT_FALSE(dumpModule(m, TrackDetail::cells).empty());
  if (playedAfterLoading(m.formatId) && m.loadState != LoadState::none) playSong(m, 3000);
}

TEST(BadFiles, EveryFileThroughTheLoaderAsItIsAndPadded) {
  const auto files = badFiles();
  ASSERT_GT(files.size(), 50u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::vector<std::uint8_t> bytes = readModuleFile(path);
    const std::string name = std::filesystem::path(path).stem().string().substr(0, 8);
    const std::string extension = std::filesystem::path(path).extension().string();
    checkLoad(bytes, name, extension);
    if (bytes.size() < 2048) {
      SCOPED_TRACE("padded to 2048 bytes");
      bytes.resize(2048, 0);
      checkLoad(bytes, name, extension);
    }
  }
}

struct NamedReader {
  const char* name;
  ReaderEntry read;
};

const NamedReader kStandAloneReaders[] = {
    {"ULT", readUlt}, {"PS16", readPs16}, {"MED", readMed}, {"NO", readNoModule}, {"FAR", readFar},
};

TEST(BadFiles, EveryFileStraightIntoEachStandAloneReader) {
  for (const std::string& path : badFiles()) {
    const std::vector<std::uint8_t> bytes = readModuleFile(path);
    for (const NamedReader& reader : kStandAloneReaders) {
      SCOPED_TRACE(path + " through " + reader.name);
      LoadedModule loaded;
      loaded.module.setFileName("BAD", ".MOD");
      runReader(reader.read, loaded.module, bytes);
      EXPECT_EQ(problems(loaded.module), "");
      EXPECT_FALSE(dumpModule(loaded.module, TrackDetail::cells).empty());
    }
  }
}

}  // namespace
}  // namespace brellix::testing
