#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/conversion.h"
#include "platform/automation/failure.h"

namespace cab {

// Assignments of a variant to a typed variable: the conversion, or its run-time failure thrown.
namespace detail {
template <class T>
T orThrow(Converted<T>&& c) {
    if (!c.ok()) throw Failure::automation(c.error);
    return std::move(c.value);
}
}  // namespace detail

// A value that already has the wanted type is taken as it is, without the conversion's call.
inline bool asBoolean(const Variant& v) {
    if (v.type() == vt::Bool) return v.boolValue() != 0;
    return detail::orThrow(toBoolean(v));
}
inline std::uint8_t asByte(const Variant& v) {
    return detail::orThrow(toByte(v));
}
inline std::int16_t asInteger(const Variant& v) {
    if (v.type() == vt::I2) return v.i2();
    return detail::orThrow(toInteger(v));
}
inline std::int32_t asLong(const Variant& v) {
    if (v.type() == vt::I4) return v.i4();
    return detail::orThrow(toLong(v));
}
inline float asSingle(const Variant& v) {
    return detail::orThrow(toSingle(v));
}
inline double asDouble(const Variant& v) {
    return detail::orThrow(toDouble(v));
}
inline std::string asText(const Variant& v) {
    return detail::orThrow(toText(v));
}

}  // namespace cab

namespace cab {

// An object reference out of a variant: nothing fails with 91, anything but an object with 13.
inline Dispatch* asDispatch(const Variant& v) {
    if (v.baseType() != vt::Dispatch)
        throw Failure::automation(v.isEmpty() ? err::ObjectNotSet : err::TypeMismatch);
    Dispatch* d = v.dispatch();
    if (!d) throw Failure::automation(err::ObjectNotSet);
    return d;
}

}  // namespace cab
