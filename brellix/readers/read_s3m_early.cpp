// Reads S3M modules in the early header layout: "SCRM" at 60, and the order block and the
// instrument and pattern paragraph tables at the paragraphs the header names.
#include <optional>

#include "brellix/model/module.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/s3m_body.h"
#include "brellix/readers/signatures.h"

namespace brellix {

namespace {
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kVersionAt = 0x1C;
constexpr std::size_t kPatternTableAt = 0x20;
constexpr std::size_t kInstrumentTableAt = 0x22;
constexpr std::size_t kOrderBlockAt = 0x24;
constexpr std::size_t kGlobalVolumeAt = 0x2A;
constexpr std::size_t kSpeedAt = 0x2B;  // high nibble
constexpr std::size_t kPatternCountAt = 0x30;
constexpr std::size_t kInstrumentCountAt = 0x32;
constexpr std::size_t kOrderCountAt = 0x34;  // order records plus 1
constexpr std::uint32_t kOrderBlockSkip = 32;
constexpr std::uint32_t kOrderRecordBytes = 5;  // the pattern number comes first
constexpr std::uint32_t kParagraph = 16;
constexpr std::uint8_t kChannels = 16;

std::uint16_t le16(const HeaderBuffer& header, std::size_t at) {
  return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8));
}
std::uint32_t paragraphAt(const HeaderBuffer& header, std::size_t at) { return std::uint32_t{le16(header, at)} * kParagraph; }
}  // namespace

void readS3mEarly(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::s3mEarly;
  if (!isS3mEarly(header)) {
    module.loadState = LoadState::none;
    return;
  }
  module.loadState = LoadState::loaded;
  module.setTitle(fixedText(std::span<const std::uint8_t>(header).first(kTitleBytes), kTitleBytes));
  module.effectsOnRowTick = true;
  module.reserved = header[kGlobalVolumeAt];
  module.initialSpeed = static_cast<std::uint8_t>(header[kSpeedAt] >> 4);
  module.initialTempo = 125;
  module.channelCount = kChannels;
  module.restartOrder = 0;

  const std::uint16_t orderCount = le16(header, kOrderCountAt);
  const std::uint32_t records = orderCount > 0 ? orderCount - 1u : 0u;
  stream.seek(paragraphAt(header, kOrderBlockAt) + kOrderBlockSkip);
  const auto orders = readBytes(stream, records * kOrderRecordBytes);
  std::optional<std::vector<std::uint16_t>> instruments, patterns;
  if (orders) {
    stream.seek(paragraphAt(header, kInstrumentTableAt));
    instruments = readParagraphTable(stream, le16(header, kInstrumentCountAt));
  }
  if (instruments) {
    stream.seek(paragraphAt(header, kPatternTableAt));
    patterns = readParagraphTable(stream, le16(header, kPatternCountAt));
  }
  if (!patterns) {
    module.loadState = LoadState::streamFailed;
    return;
  }
  setS3mOrders(module, *orders, kOrderRecordBytes);
  S3mLoad load;
  load.layout = S3mLayout::early;
  load.earlyVersion = header[kVersionAt];
  load.instrumentParagraphs = std::move(*instruments);
  load.patternParagraphs = std::move(*patterns);
  readS3mBody(module, stream, load);
}

}  // namespace brellix
