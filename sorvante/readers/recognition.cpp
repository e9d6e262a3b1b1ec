// Format recognition and the presets of each format code.
#include "sorvante/readers/recognition.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/byte_reader.h"
#include "formats/mod_layout.h"
#include "formats/record_fields.h"
#include "sorvante/readers/load_codes.h"

namespace sorvante {

namespace {

using formats::ByteReader;

constexpr std::array<std::int8_t, 4> kPan4 = {soundkit::kPanLeft, soundkit::kPanRight, soundkit::kPanRight, soundkit::kPanLeft};

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// True when the signature begins with any of the texts; each text here has four characters, as
// many as the signature.
bool isAnyOf(std::span<const std::uint8_t> signature, std::initializer_list<std::string_view> texts) {
  return std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return std::equal(t.begin(), t.end(), signature.begin()); });
}

// Bytes the file would have as a 31-instrument MOD with `channels` channels: header, the
// patterns the order table names, and the sample data.
std::uint64_t modBytesFor(const ByteReader& head, int channels) {
  // Each sample length field is doubled to give bytes.
  std::uint64_t samples = 0;
  for (int i = 0; i < formats::mod::kSampleCount; ++i) {
    std::size_t at = formats::mod::kSampleRecordsOffset + formats::mod::kSampleRecordBytes * i + formats::mod::sample::kLengthOffset;
    samples += 2u * head.u16beAt(at).value_or(0);
  }
  int highest = 0;
  // Patterns 0 through the highest order entry are counted, whether they are played or not.
  for (int i = 0; i < formats::mod::kOrderEntries; ++i) highest = std::max<int>(highest, head.u8At(formats::mod::kOrderTableOffset + i).value_or(0));
  const std::uint64_t patternBytes = std::uint64_t(formats::mod::kRowsPerPattern) * formats::mod::kNoteBytes * channels;
  return formats::mod::kPatternDataOffset + (highest + 1) * patternBytes + samples;
}

// A file "fits" a channel count when it holds all that count's data and less than one more
// 4-channel pattern besides (players' trailers are short).
bool fitsChannels(const ByteReader& head, std::uint32_t fileLength, int channels) {
  const std::uint64_t needed = modBytesFor(head, channels);
  // Slack of 64 x 4 x 4 = 1024 bytes.
  constexpr std::uint64_t kSlack = 64 * 4 * 4;
  return fileLength >= needed && fileLength < needed + kSlack;
}

std::uint8_t modCodeOf(const ByteReader& head, std::uint32_t fileLength) {
  auto signature = head.subAt(formats::mod::kSignatureOffset, 4);
  if (!signature) return format::kMod15;
  std::span<const std::uint8_t> s = signature->bytes();
  if (isAnyOf(s, {"M.K.", "M!K!", "M&K!", "FLT4", "EXO4"})) {
    // "M.K." is also what 8-channel files of one tracker carry; their size tells them apart.
    if (!fitsChannels(head, fileLength, 4) && fitsChannels(head, fileLength, 8)) return format::kModWow;
    return format::kMod31;
  }
  if (isAnyOf(s, {"FLT8", "EXO8"})) return format::kModFlt8;
  if (isAnyOf(s, {"CD81", "OCTA"})) return format::kModChannels + 8;
  // "6CHN" gives kModChannels + 6; a non-digit first byte gives kModChannels itself.
  if (s[1] == 'C' && s[2] == 'H' && s[3] == 'N') return format::kModChannels + (isDigit(s[0]) ? s[0] - '0' : 0);
  if (s[2] == 'C' && s[3] == 'H') {
    // "12CH" gives kModChannels + 12; any non-digit gives + 0.
    int n = isDigit(s[0]) && isDigit(s[1]) ? (s[0] - '0') * 10 + (s[1] - '0') : 0;
    return static_cast<std::uint8_t>(format::kModChannels + n);
  }
  return format::kMod15;
}

// Where the song name lies in the head, and the channel count a format starts with.
struct Preset {
  std::uint8_t code;
  std::size_t nameOffset;
  std::size_t nameBytes;  // 0: the file name without directory and extension
  std::uint8_t channels;  // 0: set by the reader
};

constexpr Preset kPresets[] = {
    {format::kMod31, 0, 20, 4},  {format::kStm, 0, 20, 4},   {format::kAmf, 4, 20, 4},    {format::kMod15, 0, 20, 4},
    {format::kModFlt8, 0, 20, 8}, {format::kS3m, 0, 28, 0},  {format::kUlt, 15, 30, 0},   {format::k669, 2, 30, 8},
    {format::kPs16, 5, 20, 16},  {format::kMtm, 4, 20, 16},  {format::kOkt, 0, 0, 8},     {format::kModWow, 0, 20, 8},
    {format::kFar, 4, 30, 16},   {format::kNo, 5, 29, 0},    {format::kMmd0, 0, 0, 0},    {format::kMmd1, 0, 0, 0},
};

}  // namespace

// The uppercased extension with its dot, at most four characters, taken from the part after the
// last backslash, slash or colon: "song.wow" gives ".WOW", "a.mod2" gives ".MOD", and no dot gives
// an empty string.
std::string fileExtension(std::string_view fileName) {
  std::size_t slash = fileName.find_last_of("\\/:");
  std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(last.substr(dot, 4));
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return extension;
}

// Drops the directory and the text from the last dot on; a name with no dot is kept whole.
std::string fileBaseName(std::string_view fileName) {
  std::size_t slash = fileName.find_last_of("\\/:");
  std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  return std::string(last.substr(0, last.rfind('.')));
}

// Tests run in order and the first match wins: the .WOW extension beats any content, and the AMF
// byte test comes before every signature, so a head whose fourth byte is 1, 8 to 11 or 14 is AMF
// even if it carries another format's signature.
std::uint8_t recogniseFormat(std::span<const std::uint8_t> bytes, std::string_view fileName, std::uint32_t fileLength) {
  ByteReader head(bytes);
  if (fileExtension(fileName) == ".WOW") return format::kModWow;
  if (auto fourth = head.u8At(3); fourth && (*fourth == 1 || (*fourth >= 8 && *fourth <= 11) || *fourth == 14)) return format::kAmf;
  if (head.matchesAt(44, "SCRM")) return format::kS3m;
  if (head.matchesAt(0, "MAS_UTrack_V")) return format::kUlt;
  if (head.matchesAt(0, "MMD0")) return format::kMmd0;
  if (head.matchesAt(0, "MMD1")) return format::kMmd1;
  if (head.matchesAt(0, std::string_view("NO\0\0\x14", 5))) return format::kNo;
  if (head.matchesAt(0, "FAR\xFE")) return format::kFar;
  if (head.matchesAt(0, "OKTASONG")) return format::kOkt;
  if (head.matchesAt(0, "MTM")) return format::kMtm;
  if (head.matchesAt(0, "PS16\xFE")) return format::kPs16;
  if (head.matchesAt(0, "if") || head.matchesAt(0, "JN")) return format::k669;
  if (head.u8At(28) == 0x1A && head.u8At(29) == 0x02) return format::kStm;
  // Anything unmatched falls to the MOD tests, whose fallback is kMod15.
  return modCodeOf(head, fileLength);
}

void presetHeader(soundkit::ModuleRecord& module, std::uint8_t formatCode, std::span<const std::uint8_t> bytes, std::string_view fileName) {
  module.formatCode = formatCode;
  Preset preset{formatCode, 0, 20, 0};
  // Channel-count MOD codes take their count from the code, capped at 16; a kPresets row replaces
  // the whole preset.
  if (formatCode > format::kModChannels) preset.channels = static_cast<std::uint8_t>(std::min(formatCode - format::kModChannels, 16));
  for (const Preset& p : kPresets)
    if (p.code == formatCode) preset = p;

  std::string name;
  if (preset.nameBytes == 0) {
    name = fileBaseName(fileName);
  } else if (preset.nameOffset < bytes.size()) {
    // The name runs to the first zero within the field, clipped to the bytes on hand; a field
    // starting past them gives an empty name.
    auto field = bytes.subspan(preset.nameOffset, std::min(preset.nameBytes, bytes.size() - preset.nameOffset));
    name.assign(field.begin(), std::find(field.begin(), field.end(), 0));
  }
  // Cut to leave room for the terminating zero that the memset provides.
  name.resize(std::min(name.size(), sizeof(module.name) - 1));
  std::memset(module.name, 0, sizeof(module.name));
  std::memcpy(module.name, name.data(), name.size());

  module.channelCount = preset.channels;
  // Preset channels get the left, right, right, left pattern; the rest get 0.
  for (int c = 0; c < soundkit::kMaxChannels; ++c) module.panning[c] = c < preset.channels ? kPan4[c % 4] : 0;
}

}  // namespace sorvante
