#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vartype.h"

namespace cab {

// An automation value with its type flag. By-reference variants point into the caller's own storage,
// which must outlive the variant; reading one reads through the reference.
class Variant {
public:
    Variant() = default;  // VT_EMPTY
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    static Variant null();
    static Variant i2(std::int16_t v);
    static Variant i4(std::int32_t v);
    static Variant r4(float v);
    static Variant r8(double v);
    static Variant boolean(bool v);
    static Variant ui1(std::uint8_t v);
    static Variant text(std::string v);
    static Variant dispatch(Ref<Dispatch> v);

    static Variant refI2(std::int16_t* p);
    static Variant refI4(std::int32_t* p);
    static Variant refR8(double* p);
    static Variant refText(std::string* p);
    static Variant refBool(VariantBool* p);
    static Variant refUI1(std::uint8_t* p);
    static Variant refDispatch(Ref<Dispatch>* p);

    [[nodiscard]] VarType type() const { return type_; }
    [[nodiscard]] VarType baseType() const { return type_ & ~vt::ByRef; }
    [[nodiscard]] bool isByRef() const { return (type_ & vt::ByRef) != 0; }
    [[nodiscard]] bool isEmpty() const { return type_ == vt::Empty; }
    [[nodiscard]] bool isNull() const { return type_ == vt::Null; }

    // Exact-type reads (through a reference where there is one). Calling the wrong one is a
    // programming error; use the conversions for values of unknown type.
    [[nodiscard]] std::int16_t i2() const;
    [[nodiscard]] std::int32_t i4() const;
    [[nodiscard]] float r4() const;
    [[nodiscard]] double r8() const;
    [[nodiscard]] VariantBool boolValue() const;
    [[nodiscard]] std::uint8_t ui1() const;
    [[nodiscard]] const std::string& text() const;
    [[nodiscard]] Dispatch* dispatch() const;

    // The caller's storage behind a by-reference variant, for callees that fill out-arguments.
    [[nodiscard]] std::int16_t* i2Ref() const { return type_ == (vt::I2 | vt::ByRef) ? u_.pi2 : nullptr; }
    [[nodiscard]] std::int32_t* i4Ref() const { return type_ == (vt::I4 | vt::ByRef) ? u_.pi4 : nullptr; }
    [[nodiscard]] double* r8Ref() const { return type_ == (vt::R8 | vt::ByRef) ? u_.pr8 : nullptr; }
    [[nodiscard]] std::string* textRef() const { return type_ == (vt::Bstr | vt::ByRef) ? u_.pstr : nullptr; }
    [[nodiscard]] VariantBool* boolRef() const { return type_ == (vt::Bool | vt::ByRef) ? u_.pbool : nullptr; }
    [[nodiscard]] std::uint8_t* ui1Ref() const { return type_ == (vt::UI1 | vt::ByRef) ? u_.pui1 : nullptr; }
    [[nodiscard]] Ref<Dispatch>* dispatchRef() const {
        return type_ == (vt::Dispatch | vt::ByRef) ? u_.pdisp : nullptr;
    }

    // The same value by value: a by-reference variant is copied out of the caller's storage.
    [[nodiscard]] Variant dereferenced() const;

    // Value as text for traces: 1104, -1, "Machine1", null, empty, object:Font.
    [[nodiscard]] std::string describe() const;

    // Same type flag and same value (by-reference variants compare their referenced values).
    friend bool operator==(const Variant& a, const Variant& b);

private:
    void clear();
    void copyFrom(const Variant& o);

    VarType type_ = vt::Empty;
    union {
        std::int16_t i2;
        std::int32_t i4;
        float r4;
        double r8;
        VariantBool b;
        std::uint8_t ui1;
        std::int16_t* pi2;
        std::int32_t* pi4;
        double* pr8;
        std::string* pstr;
        VariantBool* pbool;
        std::uint8_t* pui1;
        Ref<Dispatch>* pdisp;
    } u_{};
    std::string str_;
    Ref<Dispatch> disp_;
};

}  // namespace cab
