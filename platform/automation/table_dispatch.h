#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/conversion.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace cab {

// One row of a component's member table.
struct MemberInfo {
    DispId id;
    std::string_view name;
    std::uint8_t kinds;     // InvokeKind bits the member answers
    std::uint8_t argCount;  // arguments of a method, index arguments of a property
};

constexpr std::uint8_t kindBits(InvokeKind k) {
    return static_cast<std::uint8_t>(k);
}
inline constexpr std::uint8_t GetPut = kindBits(InvokeKind::PropertyGet) | kindBits(InvokeKind::PropertyPut);
inline constexpr std::uint8_t PutOnly = kindBits(InvokeKind::PropertyPut);
inline constexpr std::uint8_t GetOnly = kindBits(InvokeKind::PropertyGet);
inline constexpr std::uint8_t MethodOnly = kindBits(InvokeKind::Method);

// Thrown by member code inside a component; the table turns it into the invoke's result.
struct DispatchError {
    HResult hr;
    std::string description;
};

// The arguments of one invoke in their natural order: index(0) is the first index argument,
// value() a property put's new value.
class Arguments {
  public:
    Arguments(std::span<Variant> wire, bool isPut) : wire_(wire), put_(isPut) {}

    [[nodiscard]] std::size_t indexCount() const { return put_ ? wire_.size() - 1 : wire_.size(); }
    [[nodiscard]] Variant& index(std::size_t i) const { return wire_[wire_.size() - 1 - i]; }
    [[nodiscard]] Variant& value() const { return wire_[0]; }

    // Coerced reads; a value that does not convert fails the call with DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW, as a component's parameter check does. One of the wanted type is taken as it is.
    [[nodiscard]] std::int16_t integer(const Variant& v) const {
        return v.baseType() == vt::I2 ? v.i2() : convertedInteger(v);
    }
    [[nodiscard]] std::int32_t longValue(const Variant& v) const {
        return v.baseType() == vt::I4 ? v.i4() : convertedLong(v);
    }
    [[nodiscard]] bool boolean(const Variant& v) const {
        return v.baseType() == vt::Bool ? v.boolValue() != 0 : convertedBoolean(v);
    }
    [[nodiscard]] double number(const Variant& v) const;
    [[nodiscard]] std::string text(const Variant& v) const;

  private:
    [[nodiscard]] static std::int16_t convertedInteger(const Variant& v);
    [[nodiscard]] static std::int32_t convertedLong(const Variant& v);
    [[nodiscard]] static bool convertedBoolean(const Variant& v);

    std::span<Variant> wire_;
    bool put_;
};

// A late-bound component whose members stand in a table: lookup by id and by name, argument
// counts, recording of every call and injected failures all happen here, once for every component.
class TableDispatch : public Dispatch {
  public:
    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) final;
    HResult idOfName(std::string_view name, DispId& id) final;

    // The name under which calls are recorded and faults matched ("Fußzeile", "ErrorLog").
    void setInstanceName(std::string name) { instanceName_ = std::move(name); }
    [[nodiscard]] const std::string& instanceName() const { return instanceName_; }

  protected:
    TableDispatch(std::string instanceName, std::string source, std::span<const MemberInfo> members);

    // Runs one member; throws DispatchError to fail.
    virtual void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                              Variant* result) = 0;

    [[nodiscard]] const MemberInfo* findMember(DispId id) const;

  private:
    // Runs the member and turns a DispatchError it throws into the invoke's result.
    HResult run(const MemberInfo& member, InvokeKind kind, std::span<Variant> args, Variant* result,
                ExcepInfo* excep);

    std::string instanceName_;
    std::string source_;
    std::span<const MemberInfo> members_;
};

// Raises an automation error from inside a component.
[[noreturn]] void failWith(std::int32_t number, std::string description = {});

}  // namespace cab
