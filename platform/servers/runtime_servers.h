#pragma once

#include <windows.h>

#include <unknwn.h>

#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"

namespace cab::servers {

// Our runtime objects served to the system through their early-bound interfaces (and, being dual,
// late-bound too). The result is add-ref'ed for the caller.
[[nodiscard]] IUnknown* serveVariableAccess(Ref<rt::VariableAccess> ours);
[[nodiscard]] IUnknown* serveRuntimeService(Ref<rt::RuntimeService> ours);

}  // namespace cab::servers
