#include "platform/automation/station_link.h"

namespace cab {

// One platform library serves the whole process: nothing to find.
void* stationExport(const char*) {
    return nullptr;
}

}  // namespace cab
