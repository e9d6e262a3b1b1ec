// BRASTEL started by DOS on a machine whose drive C: is the host's file system: host files
// in, host files out, and the error numbers of real failures (missing files and folders,
// a read-only destination, a full device, a short source, the source named as destination).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "brastel/brastel_program.h"
#include "far_view.h"
#include "mod_source.h"
#include "host/text_capture.h"
#include "host/virtual_pc.h"
#include "pc/dos_calls.h"

namespace brastel {
namespace {

namespace fs = std::filesystem;

class HostFolder {
 public:
  HostFolder() {
    std::string pattern = (fs::temp_directory_path() / "brastel_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~HostFolder() {
    std::error_code ec;
    fs::permissions(path_ / "locked.far", fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path path_;
};

// A machine with DOS whose current directory is the host folder, BRASTEL in its program list.
class DosMachine {
 public:
  explicit DosMachine(const fs::path& folder) {
    host::PcSetup setup;
    setup.settings.clock = pc::ClockMode::fast;
    setup.settings.sound = "none";
    setup.dos = pc::DosOptions{"/", folder.string()};
    setup.programs = [](pc::ProgramRegistry& registry) { registry.add("BRASTEL", [] { return std::make_unique<Brastel>(); }); };
    std::string error;
    virtualPc_ = host::VirtualPc::boot(std::move(setup), error);
  }
  int run(const std::vector<std::string>& words) { return virtualPc_->run("BRASTEL", words); }
  // Everything the runs printed.
  const std::string& text() const { return virtualPc_->text().all(); }
  pc::Machine& machine() { return virtualPc_->machine(); }

 private:
  std::unique_ptr<host::VirtualPc> virtualPc_;
};

std::vector<std::uint8_t> songBytes() {
  auto mod = test::modSource();
  mod.songLength = 2;
  mod.orders[1] = 1;
  mod.samples[0] = {"kick", 3, 0, 64, 0, 1, {1, 2, 3, 4, 5, 6}};
  mod.note(0, 0, 1, {428, 1, 0xF, 6});
  mod.note(1, 7, 3, {0, 0, 0xD, 0});
  return mod.bytes();
}

std::string failureText(int error) { return "\r\n\abrastel: error #" + std::to_string(error) + "\r\n"; }

class BrastelOnHostFiles : public ::testing::Test {
 protected:
  HostFolder folder;
  DosMachine pc{folder.path()};
};

TEST_F(BrastelOnHostFiles, ConvertsHostFilesNamedInAnyCase) {
  folder.write("song.mod", songBytes());
  ASSERT_EQ(pc.run({"SONG.MOD", "Song.Far", "-12"}), 0) << pc.text();
  EXPECT_TRUE(pc.text().ends_with("Conversion successful.\r\n"));
  auto view = test::readFarView(folder.read("Song.Far"));
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->songLength, 2);
  ASSERT_EQ(view->patterns.size(), 2u);
  EXPECT_EQ(view->patterns[0].cell(0, 0), (std::array<std::uint8_t, 4>{1, 0, 255, 0xF3}));
  EXPECT_EQ(view->patterns[1].rows(), 8);
  ASSERT_EQ(view->samples.size(), 1u);
  EXPECT_EQ(view->samples[0].data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(view->bytesLeftOver, 0u);
}

TEST_F(BrastelOnHostFiles, MissingSourceAndMissingFolders) {
  folder.write("song.mod", songBytes());
  EXPECT_EQ(pc.run({"NOSUCH.MOD", "OUT.FAR"}), 2);
  EXPECT_TRUE(pc.text().ends_with(failureText(2))) << pc.text();
  EXPECT_EQ(pc.run({"NODIR\\SONG.MOD", "OUT.FAR"}), 3);
  EXPECT_EQ(pc.run({"SONG.MOD", "NODIR\\OUT.FAR"}), 3);
  EXPECT_FALSE(fs::exists(folder.path() / "OUT.FAR"));
}

TEST_F(BrastelOnHostFiles, SourceEndingEarlyIsErrorHundredAndLeavesNoBrokenFile) {
  auto song = songBytes();
  song.resize(song.size() - 1);
  folder.write("short.mod", song);
  folder.write("OLD.FAR", {1, 2, 3});
  EXPECT_EQ(pc.run({"SHORT.MOD", "SHORT.FAR"}), 100);
  EXPECT_TRUE(pc.text().ends_with(failureText(100))) << pc.text();
  EXPECT_FALSE(fs::exists(folder.path() / "SHORT.FAR"));
  // A file the run truncated on create is as broken as a new one: it goes too. Other files stay.
  EXPECT_EQ(pc.run({"SHORT.MOD", "OLD.FAR"}), 100);
  EXPECT_FALSE(fs::exists(folder.path() / "OLD.FAR"));
  EXPECT_TRUE(fs::exists(folder.path() / "short.mod"));
  // A device is not a file to remove.
  EXPECT_EQ(pc.run({"SHORT.MOD", "NUL"}), 100);
}

TEST_F(BrastelOnHostFiles, FullDeviceIsErrorHundredAndOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  folder.write("song.mod", songBytes());
  EXPECT_EQ(pc.run({"SONG.MOD", "C:\\DEV\\FULL"}), 101);
  EXPECT_NE(pc.text().find("Converting..."), std::string::npos);
  EXPECT_TRUE(pc.text().ends_with(failureText(101))) << pc.text();
  EXPECT_TRUE(fs::exists("/dev/full"));  // a host device is never removed
}

TEST_F(BrastelOnHostFiles, SourceNamedAsDestinationIsRefusedAndKept) {
  const auto song = songBytes();
  const std::string folderDos = pc::dos::fullPath(pc.machine(), ".");
  for (const std::string& destination : {std::string("song.mod"), std::string("SONG.MOD"), folderDos + "\\Song.Mod",
                                         std::string(".\\SONG.MOD"), "..\\" + folder.path().filename().string() + "\\song.mod"}) {
    folder.write("song.mod", song);
    EXPECT_EQ(pc.run({"song.mod", destination}), 32) << destination;
    EXPECT_EQ(folder.read("song.mod"), song) << destination;
    EXPECT_TRUE(pc.text().ends_with(failureText(32))) << pc.text();
  }
}

// Root may write any file, so the read-only case runs as an ordinary user when the tests
// run as root: the conversion happens in a child process that gives up its privileges.
TEST(BrastelReadOnlyDestination, IsErrorFiveAndStaysAsItWas) {
  HostFolder folder;
  folder.write("song.mod", songBytes());
  folder.write("locked.far", {'o', 'l', 'd'});
  fs::permissions(folder.path() / "locked.far", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(250);
    int code = 0;
    {
      DosMachine pc(folder.path());
      code = pc.run({"SONG.MOD", "LOCKED.FAR"});
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 250) << "could not become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_EQ(folder.read("locked.far"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace brastel
