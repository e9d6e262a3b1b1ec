// loadModule on a machine with DOS: files opened by DOS path, the names the module keeps, open
// failures, the real and hostile files read through DOS handles, and the DOS-block pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "brellix/model/module_dump.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "loaded_module.h"
#include "module_files.h"
#include "formats/writers/mod_writer.h"
#include "pc/dos/kernel.h"
#include "pc/dos/paths.h"
#include "pc/dos_calls.h"

namespace brellix::testing {
namespace {

using namespace formats::writers;

namespace fs = std::filesystem;

// Drive C: is the host's root directory.
class DosLoader : public ::testing::Test {
 protected:
  // The kernel reference comes from installDos during member initialisation, so machine must stay
  // declared before dos: members are built in declaration order, and reversing them would hand
  // installDos an unbuilt machine.
  DosLoader() : dos(pc::installDos(machine, pc::DosOptions{"/", fs::temp_directory_path().string()})) {}

  void SetUp() override {
    // mkdtemp is POSIX and replaces the XXXXXX in place, so the pattern must be a writable buffer;
    // each test gets its own fresh directory and never sees another test's files.
    std::string pattern = (fs::temp_directory_path() / "brellix_loader_XXXXXX").string();
    directory = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(directory, ec);
  }
  fs::path writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::path path = directory / name;
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before the returned path is opened through DOS.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  pc::Machine machine;
  pc::DosKernel& dos;
  fs::path directory;
  LoadedModule loaded;
};

TEST_F(DosLoader, KeepsNamePartsInUpperCaseAndReadsTheFile) {
  ModWriter writer;
  writer.channels = 8;  // "M.K." in a .WOW file has 8 channels
  writer.samples[0] = ModSampleRecord{"s", 1000, 0, 64, 0, 0, {}};
  // The name has more than eight characters and the extension is .wow; the expectations below show
  // the module keeps only the first eight, upper-cased, and that the .WOW extension decides the
  // 8-channel format.
  const fs::path path = writeFile("longer_name.wow", writer.bytes());
  Module& m = loaded.module;
  loadModule(machine, pc::dos::dosPathOfHostFile(path.string()), m);
  EXPECT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::modWow);
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_EQ(m.fileName(), "LONGER_N");
  EXPECT_EQ(m.fileExt(), ".WOW");
  // The module keeps its directory in upper-case DOS form with a trailing backslash, so the
  // expected string is built the same way from the temporary directory.
  std::string expectedDirectory = pc::dos::dosPathOfHostFile(directory.string()) + "\\";
  std::transform(expectedDirectory.begin(), expectedDirectory.end(), expectedDirectory.begin(), ::toupper);
  EXPECT_EQ(m.directory(), expectedDirectory);
}

TEST_F(DosLoader, MissingFileGivesStateThreeWithTheDosError) {
  Module& m = loaded.module;
  // Both fields are set before the load so the test can check that a failed open leaves them as
  // they were.
  m.firstOrder = 7;  // kept across the load, like maxOrders
  m.maxOrders = 100;
  loadModule(machine, pc::dos::dosPathOfHostFile((directory / "NOTHERE.MOD").string()), m);
  EXPECT_EQ(m.loadState, LoadState::openFailed);
  EXPECT_EQ(m.errorInfo, pc::dos::kFileNotFound);
  EXPECT_EQ(m.firstOrder, 7);
  EXPECT_EQ(m.maxOrders, 100);
}

TEST_F(DosLoader, ShortFileGivesStateFive) {
  // A file of 2047 zero bytes is the same length the loader test shows to be too short for the
  // header.
  const fs::path path = writeFile("SHORT.MOD", std::vector<std::uint8_t>(2047, 0));
  loadModule(machine, pc::dos::dosPathOfHostFile(path.string()), loaded.module);
  EXPECT_EQ(loaded.module.loadState, LoadState::unreadable);
}

TEST_F(DosLoader, RealFilesLoadAsFromMemory) {
  // Each file is loaded once through DOS handles and once from memory, and the two dumps must
  // match.
  for (const char* name : {"sundance.mod", "ode2ptk.mod", "zob-the-zob.mod", "pennylane.mod", "acidfunk.wow", "Gidion_Graveland.mod"}) {
    SCOPED_TRACE(name);
    const fs::path path = fs::path(TRACKER_MODULES_DIR) / "real" / name;
    loadModule(machine, pc::dos::dosPathOfHostFile(path.string()), loaded.module);
    EXPECT_EQ(loaded.module.loadState, LoadState::loaded);
    const std::string viaDos = dumpModule(loaded.module);
    LoadedModule fromMemory;
    // The memory load is given the name and extension the DOS load kept, because the extension
    // takes part in format choice, as with .WOW.
    fromMemory.load(readModuleFile(path.string()), std::string(loaded.module.fileName()), std::string(loaded.module.fileExt()));
    EXPECT_EQ(viaDos, dumpModule(fromMemory.module));
  }
}

TEST_F(DosLoader, HostileFilesThroughDosHandles) {
  // Every file in the bad directory must open and end in some state past none, and must still
  // dump; the test does not require any particular state.
  for (const auto& entry : fs::directory_iterator(fs::path(TRACKER_MODULES_DIR) / "bad")) {
    SCOPED_TRACE(entry.path().string());
    loadModule(machine, pc::dos::dosPathOfHostFile(entry.path().string()), loaded.module);
    EXPECT_NE(loaded.module.loadState, LoadState::none);
    EXPECT_NE(loaded.module.loadState, LoadState::openFailed);
    EXPECT_FALSE(dumpModule(loaded.module, TrackDetail::cells).empty());
  }
}

TEST_F(DosLoader, FileStreamReadsSeeksAndFailsAtTheEnd) {
  std::vector<std::uint8_t> bytes(70000);
  // The truncation to 8 bits makes neighbouring bytes differ, for example byte 5 is 65 and byte 20
  // is 260 mod 256 = 4.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  const fs::path path = writeFile("DATA.BIN", bytes);
  DosFileStream stream(machine, pc::dos::dosPathOfHostFile(path.string()));
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(stream.getSize(), 70000u);
  std::vector<std::uint8_t> out(69990);
  // A single DOS read call counts bytes in 16 bits, at most 0xFFFF, so 69990 bytes need at least
  // two calls inside read.
  EXPECT_EQ(stream.read(out.data(), 69990), 69990u);  // more than one DOS read
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
  stream.seek(5);
  std::uint8_t b = 0;
  stream.read(&b, 1);
  EXPECT_EQ(b, bytes[5]);
  EXPECT_EQ(stream.getPos(), 6u);
  // Only 5 bytes remain after position 69995, so the 8-byte read returns 5, tail[4] holds the last
  // file byte, and tail[5] keeps its zero from the initialiser.
  stream.seek(69995);
  std::uint8_t tail[8] = {};
  EXPECT_EQ(stream.read(tail, 8), 5u);
  EXPECT_EQ(tail[4], bytes[69999]);
  EXPECT_EQ(tail[5], 0);
  // The short read leaves the stream in readError rather than ok.
  EXPECT_EQ(stream.status(), StreamStatus::readError);

  DosFileStream missing(machine, pc::dos::dosPathOfHostFile((directory / "NONE.BIN").string()));
  // An open failure shows up as openError, with the DOS error code kept in errorInfo.
  EXPECT_EQ(missing.status(), StreamStatus::openError);
  EXPECT_EQ(missing.errorInfo(), pc::dos::kFileNotFound);
}

TEST_F(DosLoader, GatheredDosBlocksServeModulesFirst) {
  // The pools get a 1 << 20 = 1048576-byte heap next to the DOS blocks that gatherMemory adds.
  memory::Pools pools(1 << 20);
  pools.gatherMemory(machine);
  ASSERT_GE(pools.dosBlocks().memberCount(), 2u);  // conventional and upper memory
  // The gathered blocks must be ordered largest first: each member is at least as large as the
  // next.
  for (std::size_t i = 1; i < pools.dosBlocks().memberCount(); ++i)
    EXPECT_GE(pools.dosBlocks().member(i - 1).size(), pools.dosBlocks().member(i).size());
  // The upper memory link is expected to be off after gathering.
  EXPECT_FALSE(pc::dos::upperMemoryLink(machine).value);

  PlayerSettings settings;
  Module module(pools, settings);
  loadModule(machine, pc::dos::dosPathOfHostFile((fs::path(TRACKER_MODULES_DIR) / "real" / "ode2ptk.mod").string()), module);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  // The first sample's header must lie inside a gathered DOS block rather than in the heap.
  EXPECT_TRUE(pools.dosBlocks().contains(module.findSample(1)->header()));
}

}  // namespace
}  // namespace brellix::testing
