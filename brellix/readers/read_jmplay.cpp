// "JMPLAY" files are recognised and refused without reading anything.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

ReadResult readJmplay(Module& module, ModuleStream&, HeaderBuffer& header) {
  module.formatId = FormatId::jmplay;
  return isJmplay(header) ? LoadState::refused : LoadState::none;
}

}  // namespace brellix
