#pragma once

#include <string>
#include <utility>

#include "platform/automation/dispatch.h"

namespace cab::testing {

// An object with a type name and no members, for values that hold an object.
class NamedObject : public Dispatch {
  public:
    explicit NamedObject(std::string typeName) : typeName_(std::move(typeName)) {}

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override;
    HResult idOfName(std::string_view name, DispId& id) override;
    [[nodiscard]] std::string typeName() const override { return typeName_; }

  private:
    std::string typeName_;
};

}  // namespace cab::testing
