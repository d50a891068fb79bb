/*
 * Creates the runtime's two objects on demand, keeps them in the module state and turns failed
 * results of calls on them into thrown failures. The calls reach the objects through the header's
 * inline accessors, which come here only while none is held.
 */
#include "services/runtime_access.h"

#include "platform/automation/late_binding.h"
#include "services/module_state.h"
#include "services/objects.h"

namespace cab::MGlobal {

rt::VariableAccess& createVariableAccess() {
    ModuleState& m = state();
    if (!m.VariableAccess)
        m.VariableAccess = createObject<rt::VariableAccess>(rt::CLSID_VariableAccess, rt::IID_VariableAccess);
    // The module state owns the object, so this reference must not be kept across
    // resetModuleState.
    return *m.VariableAccess;
}

rt::RuntimeService& createRuntimeService() {
    ModuleState& m = state();
    if (!m.RuntimeService)
        m.RuntimeService = createObject<rt::RuntimeService>(rt::CLSID_RuntimeService, rt::IID_RuntimeService);
    return *m.RuntimeService;
}

Variant GetValue(std::string_view name) {
    Variant value;
    throwIfFailed(variableAccess().GetValue(name, &value), "GetValue");
    return value;
}

void SetValue(std::string_view name, const Variant& value) {
    // The call needs a place for a status, but only its result decides about failure.
    Variant status;
    throwIfFailed(variableAccess().SetValue(name, value, &status), "SetValue");
}

void OpenScreen(std::int16_t screen) {
    throwIfFailed(runtimeService().OpenScreen(screen), "OpenScreen");
}

std::string MapPath(std::string_view file) {
    std::string path;
    throwIfFailed(runtimeService().MapPath(file, &path), "MapPath");
    return path;
}

}  // namespace cab::MGlobal
