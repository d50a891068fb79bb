#pragma once

#include <windows.h>

#include <guiddef.h>

#include <cstring>

#include "platform/automation/guid.h"

namespace cab::com {

// Our identities and the system's have the same four fields.
inline GUID toSystem(const Guid& g) {
    GUID out;
    out.Data1 = g.data1;
    out.Data2 = g.data2;
    out.Data3 = g.data3;
    std::memcpy(out.Data4, g.data4.data(), sizeof out.Data4);
    return out;
}

inline Guid fromSystem(const GUID& g) {
    Guid out;
    out.data1 = g.Data1;
    out.data2 = g.Data2;
    out.data3 = g.Data3;
    std::memcpy(out.data4.data(), g.Data4, sizeof g.Data4);
    return out;
}

}  // namespace cab::com
