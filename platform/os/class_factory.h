#pragma once

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/automation/unknown.h"

namespace cab::os {

inline const Guid IID_ClassFactory = Guid::of("{00000001-0000-0000-C000-000000000046}");

// What a library hands out for a class it serves: makes the class's objects, and can be asked to
// keep the library loaded while none exist.
class ClassFactory : public Unknown {
  public:
    // A new object as interface `iid`, add-ref'ed for the caller. `outer` must be null: our classes
    // are not aggregated (hr::NoAggregation otherwise).
    [[nodiscard]] virtual HResult createInstance(Unknown* outer, const Guid& iid, void** out) = 0;
    // Counts (true) or drops (false) one lock of the library.
    [[nodiscard]] virtual HResult lockServer(bool lock) = 0;
};

}  // namespace cab::os
