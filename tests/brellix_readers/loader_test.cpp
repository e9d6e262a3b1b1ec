// The loader and the reader table: header read, row order, refusal, and what reaches MOD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellix/readers/reader_table.h"
#include "brellix/readers/signatures.h"
#include "loaded_module.h"
#include "formats/writers/mod_writer.h"

namespace brellix::testing {
namespace {

using namespace formats::writers;

// Builds a zero-filled buffer with text at offset; the caller must keep offset plus the text
// length within size, since nothing checks it.
std::vector<std::uint8_t> withText(std::size_t size, std::size_t offset, const std::string& text) {
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}

TEST(Loader, FileShorterThanTheHeaderIsUnreadableWhateverItsSignature) {
  ModWriter writer;
  std::vector<std::uint8_t> bytes = writer.bytes();
  // Cutting a valid MOD to 2047 bytes must give unreadable with formatId still none, so no reader
  // was chosen; the JMPLAY text and empty input below show the same holds whatever the bytes say.
  bytes.resize(2047);
  LoadedModule loaded;
  Module& m = loaded.load(bytes);
  EXPECT_EQ(m.loadState, LoadState::unreadable);
  EXPECT_EQ(m.formatId, FormatId::none);
  EXPECT_EQ(loaded.load(withText(2047, 0, "JMPLAY")).loadState, LoadState::unreadable);
  EXPECT_EQ(loaded.load({}).loadState, LoadState::unreadable);
}

TEST(Loader, JmplayIsRefusedAndNothingIsRead) {
  LoadedModule loaded;
  Module& m = loaded.load(withText(5000, 0, "JMPLAY"));
  // JMPLAY is recognised and its format recorded, but the load stops there, leaving no samples,
  // patterns or song length.
  EXPECT_EQ(m.loadState, LoadState::refused);
  EXPECT_EQ(m.formatId, FormatId::jmplay);
  EXPECT_EQ(m.sampleCount(), 0u);
  EXPECT_EQ(m.patternCount(), 0u);
  EXPECT_EQ(m.songLength, 0);
}

TEST(Loader, TextFileFailsTheModPlausibilityTest) {
  std::string text;
  while (text.size() < 5000) text += "The quick brown fox jumps over the lazy dog. ";
  std::vector<std::uint8_t> bytes(text.begin(), text.begin() + 5000);
  LoadedModule loaded;
  Module& m = loaded.load(bytes);
  EXPECT_EQ(m.loadState, LoadState::unreadable);
  // No signature matches prose, so the signature-less MOD row takes the file as the 15-sample
  // layout and then rejects it as unreadable.
  EXPECT_EQ(m.formatId, FormatId::mod15Samples);
}

TEST(ReaderTable, RowsInTheirFixedOrder) {
  std::vector<std::string> names;
  for (const ReaderRow& row : readerTable()) names.emplace_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"JMPLAY", "669", "OKT", "S3M early layout", "S3M", "STM", "PS16", "MED", "MTM", "ULT",
                                             "NO", "FAR", "MOD"}));
  // The last row has no signature, so it claims any file that no earlier row took.
  EXPECT_EQ(readerTable().back().signature, nullptr);
}

// The first row whose signature matches: the one that gets to claim the file.
std::string claimingRow(const HeaderBuffer& header) {
  // A row without a signature claims unconditionally, so the empty result is possible only for a
  // table lacking such a row.
  for (const ReaderRow& row : readerTable())
    if (!row.signature || row.signature(header)) return std::string(row.name);
  return {};
}

struct SignatureCase {
  std::size_t offset;
  std::string bytes;
  std::string row;
};

class Signatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, ClaimTheirRow) {
  // The header starts all zero, so only the copied bytes can match a signature.
  HeaderBuffer header{};
  const std::string& b = GetParam().bytes;
  std::copy(b.begin(), b.end(), header.begin() + static_cast<long>(GetParam().offset));
  EXPECT_EQ(claimingRow(header), GetParam().row);
}

// Near misses fall through to MOD, since matching is exact and case-sensitive: reversed "fi",
// lowercase "g" in OKTASONg, PS16 without 0xFE, NO with 0x15 instead of 0x14, and FAR without
// 0xFE. Strings with embedded NULs are built with explicit lengths.
INSTANTIATE_TEST_SUITE_P(
    All, Signatures,
    ::testing::Values(SignatureCase{0, "JMPLAY", "JMPLAY"}, SignatureCase{0, "if", "669"}, SignatureCase{0, "fi", "MOD"},
                      SignatureCase{0, "OKTASONG", "OKT"}, SignatureCase{0, "OKTASONg", "MOD"}, SignatureCase{60, "SCRM", "S3M early layout"},
                      SignatureCase{44, "SCRM", "S3M"}, SignatureCase{20, "!Scream!", "STM"}, SignatureCase{20, "BMOD2STM", "STM"},
                      SignatureCase{0, std::string("PS16\xFE", 5), "PS16"}, SignatureCase{0, "PS16", "MOD"},
                      SignatureCase{0, "MMD0", "MED"}, SignatureCase{0, "MMD1", "MED"}, SignatureCase{0, "MMD2", "MOD"},
                      SignatureCase{0, "MTM", "MTM"}, SignatureCase{0, "MAS_UTrack_V004", "ULT"},
                      SignatureCase{0, std::string("NO\0\0\x14", 5), "NO"}, SignatureCase{0, std::string("NO\0\0\x15", 5), "MOD"},
                      SignatureCase{0, std::string("FAR\xFE", 4), "FAR"}, SignatureCase{0, "FAR", "MOD"}));

TEST(ReaderTable, ScrmAtBothPlacesGoesToTheEarlyLayout) {
  HeaderBuffer header{};
  std::copy_n("SCRM", 4, header.begin() + 44);
  std::copy_n("SCRM", 4, header.begin() + 60);
  // Both signatures match, and the early layout's row comes first in the table, so it wins.
  EXPECT_EQ(claimingRow(header), "S3M early layout");
}

// Readers that record their calls and claim the file when told to.
struct Recording {
  // These statics are shared by every test in the program, so each test that uses them clears
  // calls and sets claimingRow first.
  static inline std::vector<std::pair<int, std::uint32_t>> calls;  // row, stream position
  static inline int claimingRow = 0;
  template <int Row>
  static ReadResult read(Module& module, ModuleStream& stream, HeaderBuffer& header) {
    calls.emplace_back(Row, stream.getPos());
    std::uint8_t byte = 0;
    // Reading a byte and overwriting header[0] disturb the shared state, so the next row's
    // recorded position shows whether the loader rewinds before each call.
    stream.read(&byte, 1);  // moves the stream: the next row must still start at 0
    header[0] = 0xEE;
    // Each row stamps its own number, so the final formatId shows which row was last to run.
    module.formatId = static_cast<FormatId>(Row);
    return Row == claimingRow ? LoadState::loaded : LoadState::none;
  }
};

TEST(Loader, RowsAreTriedInOrderFromTheFileStartUntilOneClaims) {
  const ReaderRow table[] = {{"a", nullptr, Recording::read<1>}, {"b", nullptr, Recording::read<2>}, {"c", nullptr, Recording::read<3>}};
  Recording::calls.clear();
  Recording::claimingRow = 2;
  LoadedModule loaded;
  MemoryStream stream(std::vector<std::uint8_t>(3000, 7));
  loaded.module.reset();
  loadModuleFromStream(loaded.module, stream, table);
  // Row 1 declines and row 2 claims, both called at position 0, and row 3 never runs once a row
  // has claimed.
  EXPECT_EQ(Recording::calls, (std::vector<std::pair<int, std::uint32_t>>{{1, 0}, {2, 0}}));
  EXPECT_EQ(loaded.module.formatId, static_cast<FormatId>(2));
  EXPECT_EQ(loaded.module.loadState, LoadState::loaded);
}

TEST(Loader, NoClaimingRowLeavesStateZero) {
  const ReaderRow table[] = {{"a", nullptr, Recording::read<1>}};
  Recording::calls.clear();
  Recording::claimingRow = 0;
  LoadedModule loaded;
  MemoryStream stream(std::vector<std::uint8_t>(3000, 7));
  loaded.module.reset();
  loadModuleFromStream(loaded.module, stream, table);
  // With no row claiming, the module is left in the none state.
  EXPECT_EQ(loaded.module.loadState, LoadState::none);
}

TEST(Loader, SplitPathKeepsDirectoryNameAndExtension) {
  // The dot in MUSIC.OLD stays in the directory: only the last path component is split into name
  // and extension.
  PathParts p = splitPath("C:\\MUSIC.OLD\\TUNE.WOW");
  EXPECT_EQ(p.directory, "C:\\MUSIC.OLD\\");
  EXPECT_EQ(p.name, "TUNE");
  EXPECT_EQ(p.extension, ".WOW");
  // With only a drive prefix, the drive becomes the directory and a name without a dot gets an
  // empty extension.
  p = splitPath("C:README");
  EXPECT_EQ(p.directory, "C:");
  EXPECT_EQ(p.name, "README");
  EXPECT_EQ(p.extension, "");
}

}  // namespace
}  // namespace brellix::testing
