#pragma once

#include <string>

#include "platform/automation/dispatch.h"

namespace cab::MGlobal {

// The picture in file `name` (relative to the project folder, passed through MapPath), or nothing.
// Failures are not reported to the error log: the operator is told in a message box naming the
// mapped path, and the result is nothing.
Ref<Dispatch> LadeBild(std::string& name);

}  // namespace cab::MGlobal
