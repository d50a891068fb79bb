/*
 * Looks up a name among the exports of the process's executable.
 */
#include "platform/automation/station_link.h"

#include <windows.h>

namespace cab {

void* stationExport(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name));
}

}  // namespace cab
