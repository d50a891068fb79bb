#pragma once

#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace cab::rt {

inline const Guid CLSID_VariableAccess = Guid::of("{C0E34ADF-B951-4163-9F45-3C5ABB2B5B42}");
inline const Guid IID_VariableAccess = Guid::of("{6C3E1E65-89D0-4984-83CA-1BD2BA22451B}");

// The runtime's process variables by name. A dual interface: its own slots follow the seven of
// the dispatch interface in this order.
class VariableAccess : public Dispatch {
  public:
    // Slot 1. Writes variable `name` from `value` (by value or a reference to the caller's field);
    // `status` receives the runtime's status, which callers may ignore.
    virtual HResult SetValue(std::string_view name, const Variant& value, Variant* status) = 0;
    // Slot 2. Reads variable `name` into `value`.
    virtual HResult GetValue(std::string_view name, Variant* value) = 0;
};

}  // namespace cab::rt
