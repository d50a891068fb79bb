#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/late_binding.h"
#include "platform/automation/variant.h"
#include "platform/automation/whole_number.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "services/module_state.h"

namespace cab::MGlobal {

// The shared runtime objects, created by class identity on first use and kept for the library's
// lifetime; a failed creation fails the calling statement and is tried again at the next use.
rt::VariableAccess& createVariableAccess();
rt::RuntimeService& createRuntimeService();
inline rt::VariableAccess& variableAccess() {
    if (rt::VariableAccess* v = state().VariableAccess.get()) return *v;
    return createVariableAccess();
}
inline rt::RuntimeService& runtimeService() {
    if (rt::RuntimeService* s = state().RuntimeService.get()) return *s;
    return createRuntimeService();
}

// Early-bound calls on them; a failed result is thrown as the calling statement's failure.
[[nodiscard]] Variant GetValue(std::string_view name);
void SetValue(std::string_view name, const Variant& value);
void OpenScreen(std::int16_t screen);
// Fills `first` and `second` as the runtime does (left alone where it has nothing) and returns valid.
inline bool QueryState(std::int16_t group, std::int16_t kind, Long& first, Long& second) {
    VariantBool valid = VariantFalse;
    throwIfFailed(runtimeService().QueryState(group, kind, &first.storage(), &second.storage(), &valid),
                  "QueryState");
    return valid != 0;
}
[[nodiscard]] std::string MapPath(std::string_view file);

}  // namespace cab::MGlobal
