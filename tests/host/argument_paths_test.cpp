// Host paths among command-line words become DOS paths; options and plain names do not.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/argument_paths.h"

namespace host {
namespace {

std::string backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

TEST(ArgumentPathsTest, WordsThatNameHostPaths) {
  std::string tmp = std::filesystem::temp_directory_path().string();  // an existing directory
  std::string dosTmp = "C:" + backslashed(tmp);
  struct Case {
    std::string word, expected;
  } cases[] = {
      {tmp + "/x.mod", dosTmp + "\\x.mod"},  // need not exist: its directory does
      {tmp, dosTmp},
      {tmp + "//Song.S3M", dosTmp + "\\Song.S3M"},
      {"../shared/modules/real/sundance.mod", "..\\shared\\modules\\real\\sundance.mod"},
      {"songs/a b.mod", "songs\\a b.mod"},
      {"/C", "/C"},
      {"/nonexistent/x.mod", "C:\\nonexistent\\x.mod"},  // plainly a path, though nothing is there
      {"/no-such-file-here", "/no-such-file-here"},          // could be a switch
      {"/usr", "C:\\usr"},                                 // an existing folder
      {"-d2", "-d2"},
      {"-x/bin/ls", "-x/bin/ls"},
      {"TUNE.MOD", "TUNE.MOD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dosArgument(c.word), c.expected) << c.word;
}

TEST(ArgumentPathsTest, CommandLinesTranslateEachWord) {
  std::string tmp = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(dosCommandLine("brellix -d8 " + tmp + "/a.mod"), "brellix -d8 C:" + backslashed(tmp) + "\\a.mod");
  EXPECT_EQ(dosCommandLine("echo \"a/b c\"  /C"), "echo \"a\\b c\" /C");
  EXPECT_EQ(dosDirectoryOf("/usr/local/bin"), "C:\\USR\\LOCAL\\BIN");
  EXPECT_EQ(dosDirectoryOf("/"), "C:\\");
}

}  // namespace
}  // namespace host
