#pragma once

#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/os/class_registry.h"

namespace cab {

// Creates an object by class identity as the page's run-time does: a class that is not registered
// fails with 429, any other failed creation with its own result.
template <class T>
Ref<T> createObject(const Guid& clsid, const Guid& iid) {
    Ref<T> object;
    const HResult hr = os::createInstance(clsid, iid, object);
    if (hr == hr::ClassNotRegistered) throw Failure::automation(err::CantCreateObject);
    if (hr.failed()) throw failureOf(hr, nullptr, clsid.toString());
    return object;
}

}  // namespace cab
