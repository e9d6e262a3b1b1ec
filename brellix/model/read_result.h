// How a reader, or one step of it, ended: `loaded` when it did its part, otherwise the load
// code the module ends with (out of memory, stream failed, refused, ...). A step that fails
// returns its code up the call chain, and the loader stores the reader's result in the module
// once, so no step can forget to look at a flag another one set.
#pragma once

#include "brellix/model/load_codes.h"

namespace brellix {

class [[nodiscard]] ReadResult {
 public:
  constexpr ReadResult() = default;
  constexpr ReadResult(LoadState code) : code_(code) {}  // NOLINT: `return LoadState::outOfMemory;`

  constexpr bool failed() const { return loadFailed(code_); }
  constexpr LoadState code() const { return code_; }

  // For steps that go on after a failure (a sample cut short by the file's end, a sample
  // without memory): running out of memory outranks any other failure, otherwise the first
  // failure is the one the load ends with.
  constexpr void keep(ReadResult other) {
    if (!failed() || other.code_ == LoadState::outOfMemory) {
      if (other.failed()) code_ = other.code_;
    }
  }

 private:
  LoadState code_ = LoadState::loaded;
};

}  // namespace brellix
