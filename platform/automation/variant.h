#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/automation/dispatch.h"
#include "platform/automation/vartype.h"

namespace cab {

// An automation value with its type flag. By-reference variants point into the caller's own storage,
// which must outlive the variant; reading one reads through the reference.
class Variant {
  public:
    // The special members are inline and a variant is two words: variants cross every call of the
    // status poll. A text lives on the heap, as an automation string does; an object is counted.
    Variant() = default;  // VT_EMPTY
    Variant(const Variant& o) { copyFrom(o); }
    Variant(Variant&& o) noexcept : type_(o.type_), u_(o.u_) { o.type_ = vt::Empty; }
    Variant& operator=(const Variant& o) {
        if (this != &o) {
            Variant copy(o);
            swap(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            clear();
            type_ = o.type_;
            u_ = o.u_;
            o.type_ = vt::Empty;
        }
        return *this;
    }
    ~Variant() { clear(); }

    void swap(Variant& o) noexcept {
        std::swap(type_, o.type_);
        std::swap(u_, o.u_);
    }

    static Variant null() { return of(vt::Null); }
    static Variant i2(std::int16_t v) {
        return of(vt::I2, [&](auto& u) { u.bits = static_cast<std::uint16_t>(v); });
    }
    static Variant i4(std::int32_t v) {
        return of(vt::I4, [&](auto& u) { u.bits = static_cast<std::uint32_t>(v); });
    }
    static Variant r4(float v) {
        return of(vt::R4, [&](auto& u) { u.bits = std::bit_cast<std::uint32_t>(v); });
    }
    static Variant r8(double v) {
        return of(vt::R8, [&](auto& u) { u.bits = std::bit_cast<std::uint64_t>(v); });
    }
    static Variant boolean(bool v) {
        return of(vt::Bool, [&](auto& u) { u.bits = static_cast<std::uint16_t>(toVariantBool(v)); });
    }
    static Variant ui1(std::uint8_t v) {
        return of(vt::UI1, [&](auto& u) { u.bits = v; });
    }
    static Variant text(std::string v);
    static Variant dispatch(Ref<Dispatch> v);

    static Variant refI2(std::int16_t* p) {
        return of(vt::I2 | vt::ByRef, [&](auto& u) { u.pi2 = p; });
    }
    static Variant refI4(std::int32_t* p) {
        return of(vt::I4 | vt::ByRef, [&](auto& u) { u.pi4 = p; });
    }
    static Variant refR4(float* p) {
        return of(vt::R4 | vt::ByRef, [&](auto& u) { u.pr4 = p; });
    }
    static Variant refR8(double* p) {
        return of(vt::R8 | vt::ByRef, [&](auto& u) { u.pr8 = p; });
    }
    static Variant refText(std::string* p) {
        return of(vt::Bstr | vt::ByRef, [&](auto& u) { u.pstr = p; });
    }
    static Variant refBool(VariantBool* p) {
        return of(vt::Bool | vt::ByRef, [&](auto& u) { u.pbool = p; });
    }
    static Variant refUI1(std::uint8_t* p) {
        return of(vt::UI1 | vt::ByRef, [&](auto& u) { u.pui1 = p; });
    }
    static Variant refDispatch(Ref<Dispatch>* p) {
        return of(vt::Dispatch | vt::ByRef, [&](auto& u) { u.pdisp = p; });
    }

    [[nodiscard]] VarType type() const { return type_; }
    [[nodiscard]] VarType baseType() const { return type_ & ~vt::ByRef; }
    [[nodiscard]] bool isByRef() const { return (type_ & vt::ByRef) != 0; }
    [[nodiscard]] bool isEmpty() const { return type_ == vt::Empty; }
    [[nodiscard]] bool isNull() const { return type_ == vt::Null; }

    // Exact-type reads (through a reference where there is one). Calling the wrong one is a
    // programming error; use the conversions for values of unknown type.
    [[nodiscard]] std::int16_t i2() const {
        assert(baseType() == vt::I2);
        return isByRef() ? *u_.pi2 : static_cast<std::int16_t>(static_cast<std::uint16_t>(u_.bits));
    }
    [[nodiscard]] std::int32_t i4() const {
        assert(baseType() == vt::I4);
        return isByRef() ? *u_.pi4 : static_cast<std::int32_t>(static_cast<std::uint32_t>(u_.bits));
    }
    [[nodiscard]] float r4() const {
        assert(baseType() == vt::R4);
        return isByRef() ? *u_.pr4 : std::bit_cast<float>(static_cast<std::uint32_t>(u_.bits));
    }
    [[nodiscard]] double r8() const {
        assert(baseType() == vt::R8);
        return isByRef() ? *u_.pr8 : std::bit_cast<double>(u_.bits);
    }
    [[nodiscard]] VariantBool boolValue() const {
        assert(baseType() == vt::Bool);
        return isByRef() ? *u_.pbool : static_cast<VariantBool>(static_cast<std::uint16_t>(u_.bits));
    }
    [[nodiscard]] std::uint8_t ui1() const {
        assert(baseType() == vt::UI1);
        return isByRef() ? *u_.pui1 : static_cast<std::uint8_t>(u_.bits);
    }
    [[nodiscard]] const std::string& text() const;
    [[nodiscard]] Dispatch* dispatch() const;

    // The caller's storage behind a by-reference variant, for callees that fill out-arguments.
    [[nodiscard]] std::int16_t* i2Ref() const { return type_ == (vt::I2 | vt::ByRef) ? u_.pi2 : nullptr; }
    [[nodiscard]] std::int32_t* i4Ref() const { return type_ == (vt::I4 | vt::ByRef) ? u_.pi4 : nullptr; }
    [[nodiscard]] float* r4Ref() const { return type_ == (vt::R4 | vt::ByRef) ? u_.pr4 : nullptr; }
    [[nodiscard]] double* r8Ref() const { return type_ == (vt::R8 | vt::ByRef) ? u_.pr8 : nullptr; }
    [[nodiscard]] std::string* textRef() const { return type_ == (vt::Bstr | vt::ByRef) ? u_.pstr : nullptr; }
    [[nodiscard]] VariantBool* boolRef() const {
        return type_ == (vt::Bool | vt::ByRef) ? u_.pbool : nullptr;
    }
    [[nodiscard]] std::uint8_t* ui1Ref() const { return type_ == (vt::UI1 | vt::ByRef) ? u_.pui1 : nullptr; }
    [[nodiscard]] Ref<Dispatch>* dispatchRef() const {
        return type_ == (vt::Dispatch | vt::ByRef) ? u_.pdisp : nullptr;
    }

    // The same value by value: a by-reference variant is copied out of the caller's storage.
    [[nodiscard]] Variant dereferenced() const;

    // Value as text for traces: 1104, -1, "Machine1", null, empty, object:Font.
    [[nodiscard]] std::string describe() const;
    // The same text written over `out`, whose storage is reused.
    void describeTo(std::string& out) const;

    // Same type flag and same value (by-reference variants compare their referenced values).
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    template <class Fill = void (*)(int&)>
    static Variant of(VarType type, Fill fill = nullptr) {
        Variant v;
        v.type_ = type;
        if constexpr (!std::is_pointer_v<Fill>) fill(v.u_);
        return v;
    }

    void clear() noexcept {
        if (type_ == vt::Bstr) delete u_.str;
        if (type_ == vt::Dispatch && u_.disp) u_.disp->release();
        type_ = vt::Empty;
    }
    void copyFrom(const Variant& o) {
        u_ = o.u_;
        if (o.type_ == vt::Bstr) u_.str = new std::string(*o.u_.str);
        if (o.type_ == vt::Dispatch && u_.disp) u_.disp->addRef();
        type_ = o.type_;
    }

    VarType type_ = vt::Empty;
    // A scalar lies in `bits`, widened to the whole word, so that a variant is written and copied one
    // word at a time: a narrow store read back as a whole word stalls the processor, and variants are
    // made and copied at every call of the status poll.
    union {
        std::uint64_t bits;
        std::int16_t* pi2;
        std::int32_t* pi4;
        float* pr4;
        double* pr8;
        std::string* pstr;
        VariantBool* pbool;
        std::uint8_t* pui1;
        Ref<Dispatch>* pdisp;
        std::string* str;  // VT_BSTR: owned
        Dispatch* disp;    // VT_DISPATCH: counted, or none
    } u_{};
};

}  // namespace cab
