// The fixed table of readers the loader offers a file to, in order.
#pragma once

#include <span>
#include <string_view>

#include "brellix/readers/header_buffer.h"

namespace brellix {

struct ReaderRow {
  std::string_view name;
  // The row's signature test, as its reader applies it (nullptr for MOD, tried on anything).
  bool (*signature)(const HeaderBuffer& header);
  ReaderEntry read;
};

std::span<const ReaderRow> readerTable();

}  // namespace brellix
