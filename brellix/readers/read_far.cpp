// FAR reader. Not built yet: it claims no file, so a FAR file falls through to the next row.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readFar(Module& module, ModuleStream& /*stream*/, HeaderBuffer& /*header*/) {
  module.formatId = FormatId::far;
  // When built: if (!isFar(header)) { module.loadState = LoadState::none; return; }
  module.loadState = LoadState::none;
}

}  // namespace brellix
