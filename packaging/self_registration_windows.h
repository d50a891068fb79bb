#pragma once

#include "platform/automation/hresult.h"

namespace cab::packaging {

// Writes the page's registration into HKEY_CLASSES_ROOT for this very library: the class keys
// itself, the type library and interface keys through the system's registration of its type
// library. All or nothing: a failure takes out again what was written and is returned.
[[nodiscard]] HResult registerLibrary();
// Removes exactly what registerLibrary writes (and a type library key of an earlier layout).
[[nodiscard]] HResult unregisterLibrary();

}  // namespace cab::packaging
