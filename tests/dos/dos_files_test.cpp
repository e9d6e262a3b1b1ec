// DOS file calls against host files: case-insensitive names, seek, reads past the end,
// devices and IOCTL, full-path expansion and the current directory.
#include <sys/stat.h>

#include <vector>

#include "dos_fixture.h"

namespace pc::testing {
namespace {

using FilesTest = DosTest;

TEST_F(FilesTest, CreateWritesAHostFileAndReportsOutputActivity) {
  // Moving the clock first makes now() non-zero, so the activity time after the write can be told
  // apart from 0. Creating the file alone does not count as output activity.
  machine.advanceBy(seconds(3));
  dos::Result created = dos::create(machine, "OUT.BIN");
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(machine.lastOutputActivity(), 0);
  dos::Result written = dos::write(machine, created.value, "hello", 5);
  EXPECT_EQ(written.value, 5);
  EXPECT_EQ(machine.lastOutputActivity(), machine.now());
  EXPECT_TRUE(dos::close(machine, created.value).ok());
  EXPECT_EQ(temp.read("OUT.BIN"), "hello");
  // Once a handle is closed it is free, so closing it a second time is refused.
  EXPECT_EQ(dos::close(machine, created.value).error, dos::kInvalidHandle);
}

TEST_F(FilesTest, NamesResolveInAnyLetterCaseAndWithEitherSeparator) {
  temp.write("Music/Tune.mod", "MOD!");
  // Each form must reach the same host file: either letter case, either separator, and "." and
  // ".." resolved along the way.
  for (const char* name : {"MUSIC\\TUNE.MOD", "music/tune.MOD", "Music\\Tune.mod", ".\\MUSIC\\..\\MUSIC\\TUNE.MOD"}) {
    SCOPED_TRACE(name);
    dos::Result opened = dos::open(machine, name, dos::OpenMode::read);
    ASSERT_TRUE(opened.ok());
    char buffer[8] = {};
    EXPECT_EQ(dos::read(machine, opened.value, buffer, sizeof buffer).value, 4);
    EXPECT_EQ(std::string(buffer), "MOD!");
    dos::close(machine, opened.value);
  }
  // An absolute name built from the DOS current directory resolves to the same host file.
  std::string absolute = dosCwd() + "\\music\\TUNE.MOD";
  EXPECT_TRUE(dos::open(machine, absolute, dos::OpenMode::read).ok());
}

TEST_F(FilesTest, OpenFailuresHaveDosErrorCodes) {
  temp.write("dir/file", "x");
  struct Case {
    const char* name;
    std::uint16_t error;
  } cases[] = {{"MISSING.MOD", dos::kFileNotFound},
               {"NODIR\\FILE", dos::kPathNotFound},
               {"DIR", dos::kAccessDenied},
               {"D:\\FILE", dos::kPathNotFound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos::open(machine, c.name, dos::OpenMode::read).error, c.error);
    // The extended error call reports the same code that the failing open returned.
    EXPECT_EQ(dos::extendedError(machine).error(), c.error);
  }
}

TEST_F(FilesTest, HostFifosAreNotOpened) {
  std::string fifo = (temp.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(dos::open(machine, "PIPE", dos::OpenMode::read).error, dos::kAccessDenied);  // would block
  // Creating over an existing FIFO is refused the same way as opening it.
  EXPECT_EQ(dos::create(machine, "PIPE").error, dos::kAccessDenied);
}

TEST_F(FilesTest, SeekAndReadPastTheEnd) {
  temp.write("data.bin", "0123456789");
  dos::Result h = dos::open(machine, "DATA.BIN", dos::OpenMode::read);
  ASSERT_TRUE(h.ok());
  std::uint32_t position = 0;
  ASSERT_TRUE(dos::seek(machine, h.value, 0, dos::SeekOrigin::end, &position).ok());
  EXPECT_EQ(position, 10u);
  // Offsets are counted from the end: 10 - 4 = 6.
  ASSERT_TRUE(dos::seek(machine, h.value, -4, dos::SeekOrigin::end, &position).ok());
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  EXPECT_EQ(dos::read(machine, h.value, buffer, sizeof buffer).value, 4);  // a short read at the end
  EXPECT_EQ(std::string(buffer), "6789");
  EXPECT_EQ(dos::read(machine, h.value, buffer, sizeof buffer).value, 0);
  // Seeking beyond the end succeeds, and reading there returns nothing. A following move of -200
  // from 100 would give a negative position, so it is refused.
  ASSERT_TRUE(dos::seek(machine, h.value, 100, dos::SeekOrigin::start, &position).ok());
  EXPECT_EQ(dos::read(machine, h.value, buffer, sizeof buffer).value, 0);
  EXPECT_EQ(dos::seek(machine, h.value, -200, dos::SeekOrigin::current).error, dos::kSeekError);
  ASSERT_TRUE(dos::seek(machine, h.value, 2, dos::SeekOrigin::start).ok());
  // 2 from the start plus 3 from the current position gives 5.
  ASSERT_TRUE(dos::seek(machine, h.value, 3, dos::SeekOrigin::current, &position).ok());
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(dos::write(machine, h.value, "x", 1).error, dos::kAccessDenied);  // opened for reading
}

TEST_F(FilesTest, WriteOfNothingCutsTheFileAtThePosition) {
  temp.write("cut.bin", "0123456789");
  dos::Result h = dos::open(machine, "CUT.BIN", dos::OpenMode::readWrite);
  ASSERT_TRUE(h.ok());
  dos::seek(machine, h.value, 3, dos::SeekOrigin::start);
  // Writing zero bytes cuts the file at the current position, 3, so only "012" is left.
  EXPECT_TRUE(dos::write(machine, h.value, nullptr, 0).ok());
  dos::close(machine, h.value);
  EXPECT_EQ(temp.read("cut.bin"), "012");
}

TEST_F(FilesTest, PlainFilesRefuseGenericIoctlAndDevicesAreCharacterDevices) {
  // With no device of this name installed, create makes an ordinary host file.
  dos::Result file = dos::create(machine, "SBDSP$");  // no such device: a plain file
  ASSERT_TRUE(file.ok());
  std::uint16_t rate = 12052;
  dos::Result ioctl = dos::genericIoctl(machine, file.value, 0x80, 1, &rate);
  EXPECT_EQ(ioctl.error, dos::kInvalidFunction);
  // Bit 7 of the device information is clear, which marks a file rather than a character device.
  EXPECT_EQ(dos::deviceInfo(machine, file.value).value & 0x80, 0);
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "SBDSP$"));

  // NUL is found whatever its letter case, extension or directory.
  for (const char* name : {"NUL", "nul.txt", "C:\\ANY\\WHERE\\NUL"}) {
    SCOPED_TRACE(name);
    dos::Result nul = dos::open(machine, name, dos::OpenMode::readWrite);
    ASSERT_TRUE(nul.ok());
    EXPECT_EQ(dos::deviceInfo(machine, nul.value).value & 0x84, 0x84);
    // NUL accepts any write in full and reads as empty. It also refuses generic IOCTL, because the
    // device does not take it.
    EXPECT_EQ(dos::write(machine, nul.value, "abc", 3).value, 3);
    char c;
    EXPECT_EQ(dos::read(machine, nul.value, &c, 1).value, 0);
    EXPECT_EQ(dos::genericIoctl(machine, nul.value, 0x80, 1, &rate).error, dos::kInvalidFunction);
    dos::close(machine, nul.value);
  }
  // Opening "nul.txt" reached the device and made no host file.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "nul.txt"));
}

// A device that takes generic IOCTL requests, as a sample-playing driver would.
class RecordingDevice final : public dos::CharacterDevice {
 public:
  explicit RecordingDevice(std::vector<int>* requests) : requests_(requests) {}
  std::string name() const override { return "SBDSP$"; }
  dos::DeviceTransfer read(void*, std::uint16_t) override { return {}; }
  dos::DeviceTransfer write(const void*, std::uint16_t count) override { return {count, 0}; }
  // Records category * 256 + function, then the first 16-bit word of the parameters when there are
  // any.
  std::uint16_t genericIoctl(std::uint8_t category, std::uint8_t function, void* parameters) override {
    requests_->push_back(category << 8 | function);
    if (parameters) requests_->push_back(*static_cast<std::uint16_t*>(parameters));
    return 0;
  }

 private:
  std::vector<int>* requests_;
};

TEST_F(FilesTest, InstalledDevicesReceiveGenericIoctlRequests) {
  std::vector<int> requests;
  // Once installed, the device's name opens the device itself, and no host file is created.
  dos.addDevice(std::make_unique<RecordingDevice>(&requests));
  dos::Result h = dos::create(machine, "SBDSP$");
  ASSERT_TRUE(h.ok());
  std::uint16_t rate = 12052;
  EXPECT_TRUE(dos::genericIoctl(machine, h.value, 0x80, 1, &rate).ok());
  EXPECT_TRUE(dos::genericIoctl(machine, h.value, 0x80, 0, nullptr).ok());
  // 0x80 * 256 + 1 = 0x8001, followed by the rate word. The second call passes no parameters, so
  // only 0x8000 is recorded.
  EXPECT_EQ(requests, (std::vector<int>{0x8001, 12052, 0x8000}));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "SBDSP$"));
}

TEST_F(FilesTest, DeleteRenameAndDirectories) {
  temp.write("old.txt", "1");
  EXPECT_TRUE(dos::rename(machine, "OLD.TXT", "NEW.TXT").ok());
  EXPECT_EQ(temp.read("NEW.TXT"), "1");
  EXPECT_TRUE(dos::remove(machine, "new.txt").ok());
  EXPECT_EQ(dos::remove(machine, "new.txt").error, dos::kFileNotFound);
  EXPECT_TRUE(dos::makeDirectory(machine, "SUB").ok());
  // Deleting a directory as a file is refused. Bit 0x10 of its attributes marks it as a directory.
  EXPECT_EQ(dos::remove(machine, "SUB").error, dos::kAccessDenied);
  EXPECT_EQ(dos::fileAttributes(machine, "sub").value & 0x10, 0x10);
  EXPECT_TRUE(dos::removeDirectory(machine, "SUB").ok());
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "SUB"));
}

TEST_F(FilesTest, FullPathExpansionAddsDriveAndDirectoryInUpperCase) {
  std::string cwd = dosCwd();
  std::string parent = cwd.substr(0, cwd.find_last_of('\\'));
  struct Case {
    std::string path, expected;
  } cases[] = {{"tune.mod", cwd + "\\TUNE.MOD"},
               {"..\\x.far", parent + "\\X.FAR"},
               {"C:/a/./b/../c.mod", "C:\\A\\C.MOD"},
               {"\\", "C:\\"},
               {"c:sub\\..\\Z", cwd + "\\Z"},
               {"C:\\..\\..\\top", "C:\\TOP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos::fullPath(machine, c.path), c.expected);
  }
  dos::Result result;
  // An unknown drive gives an empty path and the invalid-drive error in the result.
  EXPECT_EQ(dos::fullPath(machine, "D:\\X", &result), "");
  EXPECT_EQ(result.error, dos::kInvalidDrive);
}

TEST_F(FilesTest, CurrentDriveAndDirectory) {
  temp.write("Sub Dir/f", "");
  // The drive number counts A as 0, so C is 2.
  EXPECT_EQ(dos::currentDrive(machine), 2);
  EXPECT_EQ("C:\\" + dos::currentDirectory(machine), dosCwd());
  // Directory names may contain a space. The current directory is kept without the drive and the
  // leading backslash.
  ASSERT_TRUE(dos::changeDirectory(machine, "SUB DIR").ok());
  EXPECT_EQ("C:\\" + dos::currentDirectory(machine), dosCwd());
  EXPECT_TRUE(dosCwd().ends_with("\\SUB DIR"));
  EXPECT_TRUE(dos::open(machine, "F", dos::OpenMode::read).ok());
  EXPECT_EQ(dos::changeDirectory(machine, "NOWHERE").error, dos::kPathNotFound);
  ASSERT_TRUE(dos::changeDirectory(machine, "\\").ok());
  // At the root, the current directory is the empty string.
  EXPECT_EQ(dos::currentDirectory(machine), "");
}

TEST_F(FilesTest, HandlesAreLimitedPerProgramAndFreedOnClose) {
  temp.write("f", "");
  std::vector<std::uint16_t> handles;
  // Opens the same file until the per-program table is full. Each open takes a new handle even
  // though the file is the same.
  for (;;) {
    dos::Result h = dos::open(machine, "F", dos::OpenMode::read);
    if (!h.ok()) {
      EXPECT_EQ(h.error, dos::kTooManyOpenFiles);
      break;
    }
    handles.push_back(h.value);
  }
  EXPECT_EQ(handles.size(), 17u);  // 20 minus the standard input, output and error
  for (auto h : handles) EXPECT_TRUE(dos::close(machine, h).ok());
  // Closing the handles frees their slots, so opening works again.
  EXPECT_TRUE(dos::open(machine, "F", dos::OpenMode::read).ok());
}

TEST_F(FilesTest, AHostIoErrorIsACriticalErrorAnsweredByInt24) {
  // Reading the start of this process's own memory file fails with EIO on the host.
  struct Case {
    std::uint8_t answer;  // AL from int 24h: ignore, retry, fail
    int calls;
    bool ok;
  };
  // The flag's address is fetched once and read through its linear address both inside and after
  // the handler.
  FarPtr flag = dos::criticalErrorFlag(machine);
  // Answer 0 lets the read succeed with 0 bytes after one call. Answer 1 leads to four calls and
  // then failure. Answer 3 fails after one call.
  for (Case c : {Case{0, 1, true}, Case{1, 4, false}, Case{3, 1, false}}) {
    int calls = 0;
    std::uint8_t flagDuringCall = 0;
    std::uint16_t codeAndArea = 0;
    machine.setVector(0x24, machine.registerHandler([&](Registers& r) {
      ++calls;
      flagDuringCall = machine.memory().read8(flag.linear());
      // The low byte of DI goes into the high byte and AH into the low byte, so 0x0B06 means DI =
      // 0x0B and AH = 0x06.
      codeAndArea = static_cast<std::uint16_t>((r.di << 8) | r.ah());
      r.setAl(c.answer);
    }));
    dos::Result handle = dos::open(machine, "C:\\proc\\self\\mem", dos::OpenMode::read);
    ASSERT_TRUE(handle.ok());
    char buffer[16];
    dos::Result read = dos::read(machine, handle.value, buffer, sizeof buffer);
    dos::close(machine, handle.value);
    EXPECT_EQ(calls, c.calls) << int(c.answer);
    EXPECT_EQ(read.ok(), c.ok) << int(c.answer);
    if (c.ok) {
      EXPECT_EQ(read.value, 0);
    }
    EXPECT_EQ(flagDuringCall, 1);
    EXPECT_EQ(codeAndArea, 0x0B06);  // read fault, data area, reading
    // The flag is set only while int 24h runs and is clear again afterwards.
    EXPECT_EQ(machine.memory().read8(flag.linear()), 0);
  }
}

}  // namespace
}  // namespace pc::testing
