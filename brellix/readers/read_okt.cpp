// OKT reader. Not built yet: it claims no file, so a OKT file falls through to the next row.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readOkt(Module& module, ModuleStream& /*stream*/, HeaderBuffer& /*header*/) {
  module.formatId = FormatId::okt;
  // When built: if (!isOkt(header)) { module.loadState = LoadState::none; return; }
  module.loadState = LoadState::none;
}

}  // namespace brellix
