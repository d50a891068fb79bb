#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace cab {

// The result of an automation conversion: a value, or the run-time error number that the conversion
// raises (6 overflow, 13 type mismatch, 94 invalid use of Null).
template <class T>
struct [[nodiscard]] Converted {
    T value{};
    std::int32_t error = 0;

    [[nodiscard]] bool ok() const { return error == 0; }
};

// Conversions as automation performs them when a variant is assigned to a typed variable.
// Numbers round half to even; text is parsed as a number (blanks, sign, decimals, exponent, &H hex);
// "True"/"False" in any letter case convert to Boolean only; EMPTY gives 0, false or "";
// NULL gives 94 for a string and 13 otherwise; a value outside the target's range gives 6.
Converted<bool> toBoolean(const Variant& v);
Converted<std::uint8_t> toByte(const Variant& v);
Converted<std::int16_t> toInteger(const Variant& v);
Converted<std::int32_t> toLong(const Variant& v);
Converted<float> toSingle(const Variant& v);
Converted<double> toDouble(const Variant& v);
Converted<std::string> toText(const Variant& v);

// The value converted to the type flag `target` (a by-value flag), or the error number.
Converted<Variant> changeType(const Variant& v, VarType target);

// The decimal text automation gives a number: up to 15 significant digits for a double, 7 for a
// single, no trailing zeros, exponent form (1E+20, 1E-07) outside the fixed range.
[[nodiscard]] std::string formatDouble(double v);
[[nodiscard]] std::string formatSingle(float v);

}  // namespace cab
