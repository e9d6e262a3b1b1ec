// What the two S3M header layouts share: the order list, the paragraph tables, the packed
// patterns, the instruments and the S3M effect translation. A paragraph is a file position
// in units of 16 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brellix/model/read_result.h"
#include "brellix/readers/format_effects.h"

namespace brellix {

class Module;
class ModuleStream;

enum class S3mLayout { usual, early };

// Command 1 = "A", 2 = "B", ...; info is the byte after it.
EffectCode translateS3mEffect(std::uint8_t command, std::uint8_t info, S3mLayout layout);

struct S3mLoad {
  S3mLayout layout = S3mLayout::usual;
  std::uint8_t earlyVersion = 0;  // early layout: packed patterns carry a length word above 14
  std::vector<std::uint16_t> instrumentParagraphs;
  std::vector<std::uint16_t> patternParagraphs;
  std::array<bool, 256> usedInstruments{};
  int highestUsedChannel = 1;
};

// Reads `count` 16-bit paragraph numbers at the stream's position.
std::optional<std::vector<std::uint16_t>> readParagraphTable(ModuleStream& stream, std::uint32_t count);

// Stores the first byte of every `stride` bytes as an order (plus 1), up to maxOrders.
void setS3mOrders(Module& module, std::span<const std::uint8_t> orders, std::size_t stride);

// Trims the order list, reads the patterns the orders name and the instruments they play,
// and cuts the channel count to the channels the events use.
ReadResult readS3mBody(Module& module, ModuleStream& stream, S3mLoad& load);

}  // namespace brellix
