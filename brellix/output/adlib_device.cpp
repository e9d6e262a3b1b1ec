// Device 2, "Adlib". Its output procedures are not in yet: the record only.
#include "brellix/output/device_factories.h"

namespace brellix {

std::unique_ptr<OutputDevice> makeAdlibDevice(OutputServices& services) {
  return std::make_unique<OutputDevice>(services, "Adlib", false);
}

}  // namespace brellix
