// Reads S3M modules in the early header layout: "SCRM" at 60, and the order block and the
// instrument and pattern paragraph tables at the paragraphs the header names.
#include <optional>
#include <utility>

#include "brellix/model/module.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/s3m_body.h"
#include "brellix/readers/signatures.h"
#include "formats/record_fields.h"
#include "formats/s3m_layout.h"

namespace brellix {

namespace {
using namespace formats::s3m::early;
using formats::le16At;
using formats::s3m::kParagraphBytes;
// The early layout always gets 16 channels, whatever the file holds.
constexpr std::uint8_t kChannels = 16;

using HeaderFields = std::span<const std::uint8_t, kSignatureOffset>;
// Turns a 16-bit paragraph word from the header into a byte offset. It is widened to 32 bits
// before the multiply, so word N always gives N times kParagraphBytes as an unsigned value.
template <std::size_t Offset>
std::uint32_t paragraphAt(HeaderFields fields) {
  return std::uint32_t{le16At<Offset>(fields)} * kParagraphBytes;
}
}  // namespace

ReadResult readS3mEarly(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::s3mEarly;
  if (!isS3mEarly(header)) return LoadState::none;
  module.setTitle(fixedText(headerRecord<kTitleOffset, kTitleBytes>(header), kTitleBytes));
  const HeaderFields fields = headerRecord<0, kSignatureOffset>(std::as_const(header));
  module.effectsOnRowTick = true;
  module.reserved = header[kGlobalVolumeOffset];
  // Only the high nibble of the byte holds the speed: 0x60 gives speed 6.
  module.initialSpeed = static_cast<std::uint8_t>(header[kSpeedOffset] >> 4);
  module.initialTempo = 125;
  module.channelCount = kChannels;
  module.restartOrder = 0;

  const std::uint16_t orderCount = le16At<kOrderCountOffset>(fields);
  // The block holds one record fewer than the count (a count of 5 reads 4 records). A count of 0
  // reads none instead of wrapping to a huge size.
  const std::uint32_t records = orderCount > 0 ? orderCount - 1u : 0u;
  stream.seek(paragraphAt<kOrderBlockOffset>(fields) + kOrderBlockSkip);
  const auto orders = readBytes(stream, records * kOrderRecordBytes);
  std::optional<std::vector<std::uint16_t>> instruments, patterns;
  // Each table is read only when the one before it was read. So `patterns` is empty after any
  // failure, and the single check below covers all three reads.
  if (orders) {
    stream.seek(paragraphAt<kInstrumentTableOffset>(fields));
    instruments = readParagraphTable(stream, le16At<kInstrumentCountOffset>(fields));
  }
  if (instruments) {
    stream.seek(paragraphAt<kPatternTableOffset>(fields));
    patterns = readParagraphTable(stream, le16At<kPatternCountOffset>(fields));
  }
  if (!patterns) return LoadState::streamFailed;
  // The orders come spaced kOrderRecordBytes apart, where the usual layout passes a stride of 1.
  setS3mOrders(module, *orders, kOrderRecordBytes);
  S3mLoad load;
  // The body reader gets the layout and version byte, since early files differ from the usual
  // layout beyond the header.
  load.layout = S3mLayout::early;
  load.earlyVersion = header[kVersionOffset];
  load.instrumentParagraphs = std::move(*instruments);
  load.patternParagraphs = std::move(*patterns);
  return readS3mBody(module, stream, load);
}

}  // namespace brellix
