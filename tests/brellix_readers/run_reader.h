// Runs one reader directly on a file image, the way the loader does: the first 2048 bytes as
// the header buffer (zero-padded for short fixtures), the stream at the file's start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/header_buffer.h"
#include "brellix/readers/module_stream.h"

namespace brellix::testing {

inline void runReader(ReaderEntry read, Module& module, const std::vector<std::uint8_t>& file) {
  HeaderBuffer header{};
  std::copy_n(file.begin(), std::min(file.size(), header.size()), header.begin());
  MemoryStream stream(file);
  module.loadState = read(module, stream, header).code();
}

}  // namespace brellix::testing
