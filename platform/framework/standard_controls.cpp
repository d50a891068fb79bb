/*
 * Registers the framework's timer under its class identity and ProgID, with a factory that makes a
 * new Timer each time.
 */
#include "platform/framework/standard_controls.h"

#include "platform/framework/timer.h"
#include "platform/os/class_registry.h"

namespace cab::fw {

void registerStandardControls() {
    os::ClassRegistry::instance().registerFactory(CLSID_Timer, ProgId_Timer,
                                                  os::factoryOf<Timer>([] { return makeRef<Timer>(); }));
}

}  // namespace cab::fw
