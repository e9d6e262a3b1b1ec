// MTM reader. Not built yet: it claims no file, so a MTM file falls through to the next row.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readMtm(Module& module, ModuleStream& /*stream*/, HeaderBuffer& /*header*/) {
  module.formatId = FormatId::mtm;
  // When built: if (!isMtm(header)) { module.loadState = LoadState::none; return; }
  module.loadState = LoadState::none;
}

}  // namespace brellix
