// A loaded ModuleRecord as text, for golden tests and for reading what a loader made: format and
// load result first, then the header, instruments (with a hash of their sample data),
// positions (track numbers of the track table) and each track's events or their hash.
#pragma once

#include <cstdint>
#include <string>

#include "soundkit/module_record.h"

namespace sorvante {

enum class EventDetail { hash, events };

std::string dumpRecord(const soundkit::ModuleRecord* module, std::int16_t result, EventDetail detail);

}  // namespace sorvante
