#pragma once

#include <windows.h>

#include <unknwn.h>

#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"

namespace cab::com {

// A system object of the runtime seen through our runtime interfaces, or null when it lacks the
// interface. The client holds its own reference of the object.
[[nodiscard]] Ref<rt::VariableAccess> variableAccessOf(IUnknown* object);
[[nodiscard]] Ref<rt::RuntimeService> runtimeServiceOf(IUnknown* object);

}  // namespace cab::com
