// The program's pieces that need no machine: options, file-name splitting, the raw output
// name and the "Loading" field.
#include <gtest/gtest.h>

#include "brellix/name_list.h"
#include "brellix/program.h"
#include "brellix/program_settings.h"

namespace {

using namespace brellix;

// Each case starts from fresh defaults (device 1, rate 12000, volume 255, mono and spatial off),
// so a row shows only its own option's effect. Both '-' and '/' start an option. A value of 300
// keeps 300 & 255 = 44, and $40 is read as hexadecimal 64. "-d-1" shows that the number is signed.
TEST(Options, PositionalSettingsFromOptionWords) {
  struct Case { const char* word; int device, rate, volume; bool mono, spatial; };
  const Case cases[] = {
      {"-d2", 2, 12000, 255, false, false},
      {"/d5", 5, 12000, 255, false, false},
      {"-f22050", 1, 22050, 255, false, false},
      {"-v300", 1, 12000, 44, false, false},   // only the low 8 bits count
      {"-v$40", 1, 12000, 64, false, false},   // hexadecimal numbers
      {"-dx", 0, 12000, 255, false, false},    // not a number: 0
      {"-d", 0, 12000, 255, false, false},
      {"-m", 1, 12000, 255, true, false},
      {"-s", 1, 12000, 255, false, true},
      {"-D3", 1, 12000, 255, false, false},    // upper case is not an option letter
      {"-q9", 1, 12000, 255, false, false},
      {"-", 1, 12000, 255, false, false},      // a lone '-' has no letter
      {"-d-1", -1, 12000, 255, false, false},
  };
  for (const Case& c : cases) {
    ProgramSettings settings;
    PlayerSettings player;
    ASSERT_TRUE(isOption(c.word));
    applyOption(c.word, settings, player);
    EXPECT_EQ(settings.deviceNumber, c.device) << c.word;
    EXPECT_EQ(settings.mixRate, c.rate) << c.word;
    EXPECT_EQ(settings.masterVolume, c.volume) << c.word;
    EXPECT_EQ(player.monoMode, c.mono) << c.word;
    EXPECT_EQ(player.spatialMode, c.spatial) << c.word;
  }
  EXPECT_FALSE(isOption("TUNE.MOD"));
  EXPECT_FALSE(isOption(""));
}

// Only the extension after the name's last dot becomes .RAW; dots in directories are ignored. A
// name without an extension gets .RAW appended. A bare drive such as "C:" gets a backslash
// inserted, as directoryWithSeparator does.
TEST(RawOutputName, SitsBesideTheModule) {
  struct Case { const char* file; const char* raw; };
  for (Case c : {Case{"C:\\MUSIC\\TUNE.MOD", "C:\\MUSIC\\TUNE.RAW"}, Case{"TUNE.MOD", "TUNE.RAW"},
                 Case{"tune", "tune.RAW"}, Case{"C:TUNE.S3M", "C:\\TUNE.RAW"},
                 Case{"C:\\A.B\\SONG.V2.MOD", "C:\\A.B\\SONG.V2.RAW"}, Case{"SUB\\X.669", "SUB\\X.RAW"}}) {
    EXPECT_EQ(rawOutputName(c.file), c.raw) << c.file;
  }
}

// The directory part keeps its trailing backslash, and a name without a directory gets an empty
// one. directoryWithSeparator adds a backslash only when the string is non-empty and lacks one.
TEST(SplitName, DirectoryNameAndExtension) {
  NameParts parts = splitName("C:\\MUSIC\\TUNE.MOD");
  EXPECT_EQ(parts.directory, "C:\\MUSIC\\");
  EXPECT_EQ(parts.name, "TUNE");
  EXPECT_EQ(parts.extension, ".MOD");
  parts = splitName("*.MOD");
  EXPECT_EQ(parts.directory, "");
  EXPECT_EQ(parts.name, "*");
  EXPECT_EQ(directoryWithSeparator(""), "");
  EXPECT_EQ(directoryWithSeparator("C:"), "C:\\");
  EXPECT_EQ(directoryWithSeparator("C:\\X\\"), "C:\\X\\");
}

// The directory is dropped, and name, extension and a trailing dot are padded with spaces or cut
// to 13 characters. "SONG.MOD." is 9 characters plus 4 spaces. "AVERYLONGNAME.MOD." is cut to its
// first 13 characters, losing the extension.
TEST(LoadingField, ThirteenCharactersOfNameExtensionAndDot) {
  EXPECT_EQ(loadingField("C:\\MUSIC\\SONG.MOD"), "SONG.MOD.    ");
  EXPECT_EQ(loadingField("LONGNAME.S3M"), "LONGNAME.S3M.");
  EXPECT_EQ(loadingField("AVERYLONGNAME.MOD"), "AVERYLONGNAME");
  EXPECT_EQ(loadingField("X"), "X.           ");
}

}  // namespace
