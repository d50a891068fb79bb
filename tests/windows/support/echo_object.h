#pragma once

#include <string>
#include <vector>

#include "platform/automation/table_dispatch.h"

namespace cab::testing {

// What a component saw of one call: each argument's type flag and value, in natural order.
struct SeenCall {
    std::vector<VarType> types;
    std::vector<std::string> values;
};

// A component with members that show what crossed: Echo(x) gives x back and, when x came by
// reference, writes `written` into the caller's field; Fail(n, text) raises error n with that text.
class EchoObject final : public TableDispatch {
  public:
    static constexpr DispId EchoId = 1;
    static constexpr DispId FailId = 2;
    static constexpr DispId ValueId = 3;

    EchoObject();

    [[nodiscard]] std::string typeName() const override { return "Echo"; }

    std::vector<SeenCall> seen;
    Variant written;  // what Echo writes through a by-reference argument
    Variant value;    // the property Value

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
};

}  // namespace cab::testing
