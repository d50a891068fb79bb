#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/failure.h"
#include "platform/automation/variant.h"

namespace cab {

// The one place where a failed call becomes a run-time failure: automation error results keep their
// number, member and type errors become 438, 13, 6, 9 and 450, and any other failure keeps its
// HRESULT as a negative number. `member` names the failed member for the description.
[[nodiscard]] Failure failureOf(HResult hr, const ExcepInfo* excep, std::string_view member);

// Raises the failure of an early-bound call (with the thread's error info, when the object left one).
[[noreturn]] void raiseFailure(HResult hr, std::string_view member);
inline void throwIfFailed(HResult hr, std::string_view member) {
    if (hr.failed()) [[unlikely]]
        raiseFailure(hr, member);
}

// Late-bound calls. Arguments are given in their natural order (first to last) and reversed onto the
// wire. A missing object fails with 91, a failed call as failureOf says.
[[nodiscard]] Variant invokeWire(Dispatch* object, DispId id, InvokeKind kind, std::string_view member,
                                 std::span<Variant> wire);

// The wire array of one call, built in place: the last argument first.
template <class... Args>
[[nodiscard]] std::array<Variant, sizeof...(Args)> wireOf(Args&&... args) {
    std::array<Variant, sizeof...(Args)> wire{Variant(std::forward<Args>(args))...};
    std::reverse(wire.begin(), wire.end());
    return wire;
}

template <class... Args>
Variant callMethod(Dispatch* object, DispId id, std::string_view member, Args&&... args) {
    auto wire = wireOf(std::forward<Args>(args)...);
    return invokeWire(object, id, InvokeKind::Method, member, wire);
}

template <class... Args>
Variant getProperty(Dispatch* object, DispId id, std::string_view member, Args&&... index) {
    auto wire = wireOf(std::forward<Args>(index)...);
    return invokeWire(object, id, InvokeKind::PropertyGet, member, wire);
}

// The index arguments, then the new value last.
template <class... Args>
void putProperty(Dispatch* object, DispId id, std::string_view member, Args&&... indexThenValue) {
    auto wire = wireOf(std::forward<Args>(indexThenValue)...);
    (void)invokeWire(object, id, InvokeKind::PropertyPut, member, wire);
}

// The member id for a name; an unknown name fails with 438.
[[nodiscard]] DispId memberId(Dispatch* object, std::string_view name);

// By-name convenience for the few calls the page makes by name.
template <class... Args>
Variant callByName(Dispatch* object, std::string_view name, InvokeKind kind, Args&&... args) {
    const DispId id = memberId(object, name);
    auto wire = wireOf(std::forward<Args>(args)...);
    return invokeWire(object, id, kind, name, wire);
}

}  // namespace cab
