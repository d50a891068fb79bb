#pragma once

#include "platform/automation/guid.h"

namespace cab::errlog {

// The error-log component as pages find it: by class identity, then by member name.
inline const Guid CLSID_ErrorLog = Guid::of("{5851306F-32CC-11D4-8AEE-0020CB081F7A}");
inline const Guid IID_ErrorLog = Guid::of("{21E63585-3301-11D4-8AEF-0020CB081F7A}");
inline constexpr const char* ProgId_ErrorLog = "ErrorLog.ErrorLog";

}  // namespace cab::errlog
