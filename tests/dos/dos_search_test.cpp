// Directory search: wild cards, attribute masks, long names and both kinds of transfer area.
#include <vector>

#include "dos_fixture.h"

namespace pc::testing {
namespace {

// The files cover mixed case, a name without extension, a leading dot, a subdirectory, and a long
// name with spaces.
class SearchTest : public DosTest {
 protected:
  SearchTest() {
    temp.write("a.mod", "12345");
    temp.write("B.MOD", "");
    temp.write("c.s3m", "");
    temp.write("README", "");
    temp.write(".hidden", "");
    temp.write("sub/inner.mod", "");
    temp.write("a very long module name.mod", "");
  }

  // Points the transfer area at a local FindResult, then calls findFirst and findNext until one
  // fails, collecting long names; findFirst's error goes to error when a pointer is given.
  std::vector<std::string> search(const std::string& pattern, std::uint16_t mask, std::uint16_t* error = nullptr) {
    dos::FindResult area;
    dos::setTransferArea(machine, &area);
    std::vector<std::string> names;
    dos::Result r = dos::findFirst(machine, pattern, mask);
    if (error) *error = r.error;
    while (r.ok()) {
      names.push_back(area.longName);
      r = dos::findNext(machine);
    }
    // Once anything was found, the loop has to end with kNoMoreFiles; with nothing found, this
    // check passes whatever the error.
    EXPECT_EQ(r.error, names.empty() ? r.error : dos::kNoMoreFiles);
    return names;
  }
};

// Matching ignores case. Mask 0 leaves out directories and .hidden, 0x10 adds directories with .
// and .., 0x3F also takes .hidden, and 0x08 finds nothing; expected lists follow a
// case-insensitive name order.
TEST_F(SearchTest, WildCardsAndAttributeMasks) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string pattern;
    std::uint16_t mask;
    Names expected;
  } cases[] = {
      {"*.MOD", 0, {"a very long module name.mod", "a.mod", "B.MOD"}},
      {"?.mod", 0, {"a.mod", "B.MOD"}},
      {"*.*", 0, {"a very long module name.mod", "a.mod", "B.MOD", "c.s3m", "README"}},
      {"README.*", 0, {"README"}},
      {"*", 0x10, {".", "..", "a very long module name.mod", "a.mod", "B.MOD", "c.s3m", "README", "sub"}},
      {"*.*", 0x3F, {".", "..", ".hidden", "a very long module name.mod", "a.mod", "B.MOD", "c.s3m", "README", "sub"}},
      {"SUB\\*.MOD", 0x3F, {"inner.mod"}},
      {"SUB\\*.*", 0x3F, {".", "..", "inner.mod"}},
      {"sub", 0x10, {"sub"}},
      {"sub", 0, {}},
      {"*.*", 0x08, {}},
      {"A.MOD", 0, {"a.mod"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " mask " + std::to_string(c.mask));
    std::uint16_t error = 0;
    EXPECT_EQ(search(c.pattern, c.mask, &error), c.expected);
    // An empty result must come from a search that found nothing, not from a path error.
    if (c.expected.empty()) {
      EXPECT_EQ(error, dos::kNoMoreFiles);
    }
  }
}

TEST_F(SearchTest, MissingDirectoryIsPathNotFound) {
  std::uint16_t error = 0;
  // A missing directory fails with kPathNotFound, not with kNoMoreFiles.
  EXPECT_TRUE(search("NOWHERE\\*.*", 0x3F, &error).empty());
  EXPECT_EQ(error, dos::kPathNotFound);
}

TEST_F(SearchTest, FoundEntriesCarrySizeAttributesAndShortName) {
  dos::FindResult area;
  dos::setTransferArea(machine, &area);
  ASSERT_TRUE(dos::findFirst(machine, "A*.MOD", 0).ok());
  EXPECT_EQ(area.longName, "a very long module name.mod");
  // The short name is the first 12 characters of the long name, including its trailing blank.
  EXPECT_EQ(std::string(area.data.name), "a very long ");  // cut to 12 characters
  ASSERT_TRUE(dos::findNext(machine).ok());
  EXPECT_EQ(std::string(area.data.name), "a.mod");
  EXPECT_EQ(area.data.size, 5u);
  // By the DOS attribute bits, 0x20 is archive for a plain file and 0x10 marks a directory.
  EXPECT_EQ(area.data.attribute, 0x20);
  ASSERT_TRUE(dos::findFirst(machine, "SUB", 0x10).ok());
  EXPECT_EQ(area.data.attribute, 0x10);
}

TEST_F(SearchTest, TransferAreaInMachineMemoryGetsDosLayout) {
  FarPtr area{0x2000, 0x0080};
  // A null host pointer makes the search write its result into machine memory at 2000:0080.
  dos::setTransferArea(machine, dos::TransferArea{area, nullptr});
  ASSERT_TRUE(dos::findFirst(machine, "C.S3M", 0).ok());
  std::string name;
  // By the DOS layout, the name is a zero-terminated string of up to 13 bytes at offset 30, and
  // the attribute byte sits at offset 21.
  for (std::uint32_t i = 0; i < 13 && machine.memory().read8(area.linear() + 30 + i); ++i)
    name.push_back(static_cast<char>(machine.memory().read8(area.linear() + 30 + i)));
  EXPECT_EQ(name, "c.s3m");
  EXPECT_EQ(machine.memory().read8(area.linear() + 21), 0x20);
  dos::TransferArea read = dos::transferArea(machine);
  EXPECT_EQ(read.address, area);
  EXPECT_EQ(read.host, nullptr);
  EXPECT_EQ(dos::findNext(machine).error, dos::kNoMoreFiles);
}

// Each transfer area keeps its own search state, so switching back resumes that search where it
// left off.
TEST_F(SearchTest, InterleavedSearchesKeepTheirOwnPlace) {
  dos::FindResult first, second;
  dos::setTransferArea(machine, &first);
  ASSERT_TRUE(dos::findFirst(machine, "?.MOD", 0).ok());
  dos::setTransferArea(machine, &second);
  ASSERT_TRUE(dos::findFirst(machine, "*.S3M", 0).ok());
  dos::setTransferArea(machine, &first);
  ASSERT_TRUE(dos::findNext(machine).ok());
  // The "?.MOD" search returned a.mod first, so the next match is B.MOD.
  EXPECT_EQ(first.longName, "B.MOD");
  dos::setTransferArea(machine, &second);
  // "*.S3M" has only one match, so this search is already exhausted.
  EXPECT_EQ(dos::findNext(machine).error, dos::kNoMoreFiles);
}

TEST(WildcardTest, Matching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {{"*.MOD", "song.mod", true}, {"*.MOD", "song.mod.bak", false}, {"S?NG.*", "song.xm", true},
               {"S?NG.*", "sng.xm", false}, {"*", ".", true},          {"*.*", "noext", true},
               {"a*b*c", "aXXbYYc", true},  {"a*b*c", "aXXbYY", false}, {"X.*", "X", true}};
  // Cases show that ? needs exactly one character (sng fails), * matches ".", "*.*" and "X.*"
  // accept names without an extension, and trailing text after the extension prevents a match.
  for (const auto& c : cases) EXPECT_EQ(dos::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace pc::testing
