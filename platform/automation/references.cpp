#include "platform/automation/references.h"

#include "platform/automation/probe.h"

namespace cab {

void releaseHeld(Dispatch* object) {
    if (!object) return;
    Probe& probe = Probe::instance();
    if (!probe.recording()) {
        object->release();
        return;
    }
    // Named before the release, which may be its last.
    std::string name = object->typeName();
    const std::uint32_t left = object->release();
    probe.record(ReleaseRecord{std::move(name), left});
}

}  // namespace cab
