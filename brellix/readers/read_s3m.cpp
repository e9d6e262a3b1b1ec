// Reads S3M modules in the usual header layout: "SCRM" at 44, the order list at 96 followed
// by the instrument and pattern paragraph tables.
#include <optional>

#include "brellix/model/module.h"
#include "brellix/readers/fixed_text.h"
#include "brellix/readers/reader_support.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/s3m_body.h"
#include "brellix/readers/signatures.h"

namespace brellix {

namespace {
constexpr std::size_t kTitleBytes = 28;
constexpr std::size_t kOrderCountAt = 0x20;
constexpr std::size_t kInstrumentCountAt = 0x22;
constexpr std::size_t kPatternCountAt = 0x24;
constexpr std::size_t kGlobalVolumeAt = 0x30;
constexpr std::size_t kSpeedAt = 0x31;
constexpr std::size_t kTempoAt = 0x32;
constexpr std::uint32_t kOrderListAt = 0x60;
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kChannels = 16;

std::uint16_t le16(const HeaderBuffer& header, std::size_t at) {
  return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8));
}
}  // namespace

void readS3m(Module& module, ModuleStream& stream, HeaderBuffer& header) {
  module.formatId = FormatId::s3m;
  if (!isS3m(header)) {
    module.loadState = LoadState::none;
    return;
  }
  module.loadState = LoadState::loaded;
  module.setTitle(fixedText(std::span<const std::uint8_t>(header).first(kTitleBytes), kTitleBytes));
  module.effectsOnRowTick = true;
  module.reserved = header[kGlobalVolumeAt];
  module.initialSpeed = header[kSpeedAt];
  // Tempo 0 would never advance the song.
  module.initialTempo = header[kTempoAt] != 0 ? header[kTempoAt] : kDefaultTempo;
  module.channelCount = kChannels;
  module.restartOrder = 0;

  // The paragraph tables follow every order byte, also those past the 256 that are played.
  stream.seek(kOrderListAt);
  const auto orders = readBytes(stream, le16(header, kOrderCountAt));
  auto instruments = orders ? readParagraphTable(stream, le16(header, kInstrumentCountAt)) : std::nullopt;
  auto patterns = instruments ? readParagraphTable(stream, le16(header, kPatternCountAt)) : std::nullopt;
  if (!patterns) {
    module.loadState = LoadState::streamFailed;
    return;
  }
  setS3mOrders(module, *orders, 1);
  S3mLoad load;
  load.instrumentParagraphs = std::move(*instruments);
  load.patternParagraphs = std::move(*patterns);
  readS3mBody(module, stream, load);
}

}  // namespace brellix
