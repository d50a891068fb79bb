#pragma once

#include <string>

#include "platform/automation/table_dispatch.h"

namespace cab::ctl {

// A control's font object, answering by name as the standard font object does.
class Font final : public TableDispatch {
  public:
    static constexpr DispId NameId = 0, SizeId = 2, BoldId = 3, WeightId = 7, CharsetId = 8;

    Font(std::string name, double size, bool bold);
    [[nodiscard]] std::string typeName() const override { return "Font"; }

    std::string name;
    double size;
    bool bold;
    std::int16_t charset = 0;

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
};

}  // namespace cab::ctl
