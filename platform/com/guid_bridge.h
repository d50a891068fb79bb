#pragma once

#include <guiddef.h>

#include <cstring>

#include "platform/automation/guid.h"

namespace cab::com {

// Our identities and the system's have the same four fields in the same order.
inline GUID toSystem(const Guid& g) {
    GUID out;
    static_assert(sizeof out == sizeof g);
    std::memcpy(&out, &g, sizeof out);
    return out;
}

inline Guid fromSystem(const GUID& g) {
    Guid out;
    std::memcpy(&out, &g, sizeof out);
    return out;
}

}  // namespace cab::com
