// Placeholder until the conversion rules land: only same-type reads succeed.
#include "platform/automation/conversion.h"

namespace cab {

Converted<bool> toBoolean(const Variant& v) {
    if (v.baseType() == vt::Bool) return {v.boolValue() != 0, 0};
    return {false, 13};
}
Converted<std::uint8_t> toByte(const Variant& v) {
    if (v.baseType() == vt::UI1) return {v.ui1(), 0};
    return {0, 13};
}
Converted<std::int16_t> toInteger(const Variant& v) {
    if (v.baseType() == vt::I2) return {v.i2(), 0};
    return {0, 13};
}
Converted<std::int32_t> toLong(const Variant& v) {
    if (v.baseType() == vt::I4) return {v.i4(), 0};
    return {0, 13};
}
Converted<float> toSingle(const Variant& v) {
    if (v.baseType() == vt::R4) return {v.r4(), 0};
    return {0, 13};
}
Converted<double> toDouble(const Variant& v) {
    if (v.baseType() == vt::R8) return {v.r8(), 0};
    return {0, 13};
}
Converted<std::string> toText(const Variant& v) {
    if (v.baseType() == vt::Bstr) return {v.text(), 0};
    return {{}, 13};
}
Converted<Variant> changeType(const Variant& v, VarType target) {
    if (v.baseType() == target) return {v.dereferenced(), 0};
    return {{}, 13};
}
std::string formatDouble(double v) { return std::to_string(v); }
std::string formatSingle(float v) { return std::to_string(v); }

}  // namespace cab
