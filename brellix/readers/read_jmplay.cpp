// "JMPLAY" files are recognised and refused without reading anything.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readJmplay(Module& module, ModuleStream&, HeaderBuffer& header) {
  module.formatId = FormatId::jmplay;
  module.loadState = isJmplay(header) ? LoadState::refused : LoadState::none;
}

}  // namespace brellix
