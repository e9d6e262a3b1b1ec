// A machine with DOS whose current directory is a fresh temporary host directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos/kernel.h"
#include "pc/dos_calls.h"

namespace pc::testing {

// Creates a uniquely named directory under the system temp directory when constructed, and deletes
// it with everything in it when destroyed.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos_test_XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's writable buffer rather than
    // a copy.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDirectory() {
    std::error_code ec;
    // The error_code overload of remove_all reports failure in ec instead of throwing, so the
    // destructor cannot throw.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& content) const {
    // Creates any missing parent directories first, so nested names such as "sub/inner.mod" can be
    // written.
    std::filesystem::create_directories((path_ / relative).parent_path());
    // Binary mode keeps the bytes unchanged; the temporary stream flushes and closes at the end of
    // the statement, so a later read sees the content.
    std::ofstream(path_ / relative, std::ios::binary) << content;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// All other fields keep the defaults of Settings.
inline Settings settingsWith(std::uint32_t conventionalKb, std::uint32_t upperKb) {
  Settings s;
  s.conventionalKb = conventionalKb;
  s.upperKb = upperKb;
  return s;
}

class DosTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so temp exists before installDos receives its host
  // path and makes it the DOS current directory.
  explicit DosTest(Settings settings = {}) : machine(settings), dos(installDos(machine, DosOptions{"/", temp.path().string()})) {}

  // The DOS form of the temporary directory, e.g. "C:\TMP\DOS_TEST_AB12CD".
  std::string dosCwd() const { return dos::fullDosPath(dos.currentDirectory()); }

  // Must stay declared before machine and dos, because the constructor's initializer for dos reads
  // temp.path().
  TempDirectory temp;
  Machine machine;
  DosKernel& dos;
};

}  // namespace pc::testing
