#pragma once

#include <cstdint>
#include <string>

namespace cab {

// Automation type flags, with the numeric values that the wire uses.
using VarType = std::uint16_t;

namespace vt {
inline constexpr VarType Empty = 0;
inline constexpr VarType Null = 1;
inline constexpr VarType I2 = 2;
inline constexpr VarType I4 = 3;
inline constexpr VarType R4 = 4;
inline constexpr VarType R8 = 5;
inline constexpr VarType Bstr = 8;
inline constexpr VarType Dispatch = 9;
inline constexpr VarType Bool = 11;
inline constexpr VarType UI1 = 17;
inline constexpr VarType ByRef = 0x4000;
}  // namespace vt

// A 16-bit automation Boolean: true is -1, and any non-zero value counts as true.
using VariantBool = std::int16_t;
inline constexpr VariantBool VariantTrue = -1;
inline constexpr VariantBool VariantFalse = 0;
constexpr VariantBool toVariantBool(bool b) {
    return b ? VariantTrue : VariantFalse;
}

// "VT_I2", "VT_BSTR|VT_BYREF", ...; an unknown flag prints as its number.
[[nodiscard]] std::string varTypeName(VarType type);

}  // namespace cab
