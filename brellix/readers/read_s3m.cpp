// Reads S3M modules in the usual header layout: "SCRM" at 44, the order list at 96 followed
// by the instrument and pattern paragraph tables.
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
using namespace formats::s3m;
using formats::le16At;
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kChannels = 16;
}  // namespace

ReadResult readS3m(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::s3m;
  if (!isS3m(header)) return LoadState::none;
  module.setTitle(fixedText(headerRecord<kTitleOffset, kTitleBytes>(header), kTitleBytes));
  const auto fields = headerRecord<0, kOrderListOffset>(std::as_const(header));
  module.effectsOnRowTick = true;
  module.reserved = header[kGlobalVolumeOffset];
  module.initialSpeed = header[kSpeedOffset];
  // Tempo 0 would never advance the song.
  module.initialTempo = header[kTempoOffset] != 0 ? header[kTempoOffset] : kDefaultTempo;
  module.channelCount = kChannels;
  module.restartOrder = 0;

  // The paragraph tables follow every order byte, also those past the 256 that are played.
  stream.seek(kOrderListOffset);
  const auto orders = readBytes(stream, le16At<kOrderCountOffset>(fields));
  auto instruments = orders ? readParagraphTable(stream, le16At<kInstrumentCountOffset>(fields)) : std::nullopt;
  auto patterns = instruments ? readParagraphTable(stream, le16At<kPatternCountOffset>(fields)) : std::nullopt;
  if (!patterns) return LoadState::streamFailed;
  setS3mOrders(module, *orders, 1);
  S3mLoad load;
  load.instrumentParagraphs = std::move(*instruments);
  load.patternParagraphs = std::move(*patterns);
  return readS3mBody(module, stream, load);
}

}  // namespace brellix
