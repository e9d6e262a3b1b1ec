// STM reader. Not built yet: it claims no file, so a STM file falls through to the next row.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readStm(Module& module, ModuleStream& /*stream*/, HeaderBuffer& /*header*/) {
  module.formatId = FormatId::stm;
  // When built: if (!isStm(header)) { module.loadState = LoadState::none; return; }
  module.loadState = LoadState::none;
}

}  // namespace brellix
