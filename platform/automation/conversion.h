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

// Conversions as automation performs them when a variant is assigned to a typed variable; a
// by-reference variant converts as the value it references.
// Numbers round half to even; Boolean true is -1 as a number (255 as a Byte), and any non-zero
// number is true.
// Text is read as a number between blanks (spaces, tabs, line ends, form feeds): decimals, an
// exponent and at most one sign (in front or at the end, blanks between allowed, or parentheses for
// a negative number), or &H hex or &O octal, where a value that fits 16 bits is an Integer's bit pattern
// (&H8000 is -32768) and one that fits 32 bits a Long's; no thousands separators or comma decimals,
// whatever the locale.
// "True"/"False" in any letter case, alone, and "#TRUE#"/"#FALSE#" convert to Boolean only; EMPTY
// gives 0, false or "";
// NULL gives 94 for a string and 13 otherwise; an object gives 13; a value outside the target's
// range gives 6, and so does a NaN or an infinity, whatever the target.
Converted<bool> toBoolean(const Variant& v);
Converted<std::uint8_t> toByte(const Variant& v);
Converted<std::int16_t> toInteger(const Variant& v);
Converted<std::int32_t> toLong(const Variant& v);
Converted<float> toSingle(const Variant& v);
Converted<double> toDouble(const Variant& v);
Converted<std::string> toText(const Variant& v);

// The value converted to the by-value type flag `target` (Boolean, Byte, Integer, Long, Single, Double
// or String), or the error number; any other target gives 13.
Converted<Variant> changeType(const Variant& v, VarType target);

// The decimal text automation gives a number: up to 15 significant digits for a double, 7 for a
// single, no trailing zeros, exponent form (1E+20, 1E-07) below 0.0001 and from 1E+15 (1E+07 for a
// single) up. A NaN or an infinity, which no conversion lets through, prints as NaN or [-]Infinity.
[[nodiscard]] std::string formatDouble(double v);
[[nodiscard]] std::string formatSingle(float v);

}  // namespace cab
