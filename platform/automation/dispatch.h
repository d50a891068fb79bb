#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/unknown.h"

namespace cab {

class Variant;

using DispId = std::int32_t;

enum class InvokeKind : std::uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

[[nodiscard]] std::string_view invokeKindName(InvokeKind kind);

// What a failed invoke says about its failure, like EXCEPINFO: `code` is an automation error number
// (positive) or an HRESULT (negative).
struct ExcepInfo {
    std::int32_t code = 0;
    std::string description;
    std::string source;
};

inline const Guid IID_IDispatch = Guid::of("{00020400-0000-0000-C000-000000000046}");

// A late-bound automation object.
class Dispatch : public Unknown {
  public:
    // Calls member `id`. `args` are in automation order: the last argument first, so a property put's
    // new value is args[0] and its index arguments follow. By-reference arguments may be written.
    // On failure with hr::Exception, `excep` (when given) says what failed.
    virtual HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                           ExcepInfo* excep) = 0;

    // The member id for `name`, letter case ignored; hr::UnknownName when there is none.
    virtual HResult idOfName(std::string_view name, DispId& id) = 0;

    // The object's type name as its type information gives it.
    [[nodiscard]] virtual std::string typeName() const = 0;

    void* queryInterface(const Guid& iid) override;
};

}  // namespace cab
