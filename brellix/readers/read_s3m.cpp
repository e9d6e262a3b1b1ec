// S3M reader. Not built yet: it claims no file, so a S3M file falls through to the next row.
#include "brellix/model/module.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/signatures.h"

namespace brellix {

void readS3m(Module& module, ModuleStream& /*stream*/, HeaderBuffer& /*header*/) {
  module.formatId = FormatId::s3m;
  // When built: if (!isS3m(header)) { module.loadState = LoadState::none; return; }
  module.loadState = LoadState::none;
}

}  // namespace brellix
