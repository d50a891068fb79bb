/*
 * Builds, reads, copies out, prints and compares variants, and names type flags and call kinds.
 * The switches on a variant's type drop the by-reference bit first, so the typed readers can fetch
 * the value from the caller's storage or from the variant's own word. Copying out picks the
 * matching pointer and makes an independent value, while comparison looks at the full flag before
 * the values.
 */
#include "platform/automation/variant.h"

#include <cassert>
#include <charconv>
#include <cstdio>
#include <utility>

namespace cab {

std::string varTypeName(VarType type) {
    std::string name;
    // The by-reference bit is left out of the lookup and comes back as a suffix: 0x4008 has base 8
    // and gives "VT_BSTR|VT_BYREF", while 0x4007 gives "VT_7|VT_BYREF".
    switch (type & ~vt::ByRef) {
        case vt::Empty:
            name = "VT_EMPTY";
            break;
        case vt::Null:
            name = "VT_NULL";
            break;
        case vt::I2:
            name = "VT_I2";
            break;
        case vt::I4:
            name = "VT_I4";
            break;
        case vt::R4:
            name = "VT_R4";
            break;
        case vt::R8:
            name = "VT_R8";
            break;
        case vt::Bstr:
            name = "VT_BSTR";
            break;
        case vt::Dispatch:
            name = "VT_DISPATCH";
            break;
        case vt::Bool:
            name = "VT_BOOL";
            break;
        case vt::UI1:
            name = "VT_UI1";
            break;
        default:
            name = "VT_" + std::to_string(type & ~vt::ByRef);
            break;
    }
    if (type & vt::ByRef) name += "|VT_BYREF";
    return name;
}

std::string_view invokeKindName(InvokeKind kind) {
    switch (kind) {
        case InvokeKind::Method:
            return "method";
        case InvokeKind::PropertyGet:
            return "get";
        case InvokeKind::PropertyPut:
            return "put";
    }
    return "?";
}

void* Dispatch::queryInterface(const Guid& iid) {
    // The cast settles the address of the Dispatch part before it turns into void*, because
    // queryAs() casts that pointer straight back and cannot adjust it.
    if (iid == IID_IDispatch) return static_cast<Dispatch*>(this);
    return Unknown::queryInterface(iid);
}

Variant Variant::text(std::string x) {
    Variant v;
    // Allocated before the flag is set: if new throws, v is still empty and its destructor has
    // nothing to delete.
    v.u_.str = new std::string(std::move(x));
    v.type_ = vt::Bstr;
    return v;
}

Variant Variant::dispatch(Ref<Dispatch> x) {
    Variant v;
    v.type_ = vt::Dispatch;
    // The reference held by x moves into the variant uncounted, and clear() releases it later. A
    // null x gives a VT_DISPATCH variant without an object.
    v.u_.disp = x.detach();
    return v;
}

const std::string& Variant::text() const {
    assert(baseType() == vt::Bstr);
    return isByRef() ? *u_.pstr : *u_.str;
}
Dispatch* Variant::dispatch() const {
    // The pointer is borrowed: a caller that keeps it beyond the variant or the referenced Ref
    // must add its own reference.
    assert(baseType() == vt::Dispatch);
    return isByRef() ? u_.pdisp->get() : u_.disp;
}

Variant Variant::dereferenced() const {
    if (!isByRef()) return *this;
    switch (baseType()) {
        case vt::I2:
            return i2(*u_.pi2);
        case vt::I4:
            return i4(*u_.pi4);
        case vt::R4:
            return r4(*u_.pr4);
        case vt::R8:
            return r8(*u_.pr8);
        case vt::Bstr:
            return text(*u_.pstr);
        case vt::Bool: {
            // Copies the raw 16 bits, since boolean() would normalise them: a stored 1 stays 1
            // here instead of becoming -1.
            Variant v;
            v.type_ = vt::Bool;
            v.u_.bits = static_cast<std::uint16_t>(*u_.pbool);
            return v;
        }
        case vt::UI1:
            return ui1(*u_.pui1);
        case vt::Dispatch:
            // Passing the Ref by value adds the reference that the new variant then owns.
            return dispatch(*u_.pdisp);
        default:
            return Variant();
    }
}

std::string Variant::describe() const {
    std::string out;
    describeTo(out);
    return out;
}

void Variant::describeTo(std::string& out) const {
    char buf[64];
    // to_chars writes no terminator, so the end pointer it returns marks the length. The longest
    // whole number here, -2147483648, needs 11 characters.
    const auto whole = [&](auto n) { out.assign(buf, std::to_chars(buf, buf + sizeof buf, n).ptr); };
    switch (baseType()) {
        case vt::Empty:
            out = "empty";
            return;
        case vt::Null:
            out = "null";
            return;
        case vt::I2:
            return whole(i2());
        case vt::I4:
            return whole(i4());
        case vt::UI1:
            return whole(static_cast<unsigned>(ui1()));
        case vt::R4:
            // Nine significant digits tell apart any two floats, as 17 do for doubles below; 0.1f
            // therefore prints as 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(r4()));
            out = buf;
            return;
        case vt::R8:
            std::snprintf(buf, sizeof buf, "%.17g", r8());
            out = buf;
            return;
        case vt::Bool:
            out = boolValue() ? "true" : "false";
            return;
        case vt::Bstr:
            out = '"';
            out += text();
            out += '"';
            return;
        case vt::Dispatch: {
            // The name comes from the object itself, so describing a ComDispatch calls into the
            // system object.
            Dispatch* d = dispatch();
            out = d ? "object:" + d->typeName() : "nothing";
            return;
        }
        default:
            out = "?";
            return;
    }
}

bool operator==(const Variant& a, const Variant& b) {
    // The by-reference bit counts too: an I2 of 5 equals neither an I4 of 5 nor a reference to an
    // I2 holding 5.
    if (a.type_ != b.type_) return false;
    switch (a.baseType()) {
        case vt::Empty:
        case vt::Null:
            return true;
        case vt::I2:
            return a.i2() == b.i2();
        case vt::I4:
            return a.i4() == b.i4();
        case vt::R4:
            return a.r4() == b.r4();
        case vt::R8:
            return a.r8() == b.r8();
        case vt::Bool:
            return a.boolValue() == b.boolValue();
        case vt::UI1:
            return a.ui1() == b.ui1();
        case vt::Bstr:
            return a.text() == b.text();
        case vt::Dispatch:
            // Objects compare by address, not content, and two variants without an object are
            // equal.
            return a.dispatch() == b.dispatch();
        default:
            return false;
    }
}

}  // namespace cab
