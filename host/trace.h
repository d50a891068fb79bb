#pragma once

#include <string>

#include "platform/automation/probe.h"
#include "platform/errorlog/error_log.h"

namespace cab::host {

// One recorded call as a line of text: Fußzeile.TasteFarbe(put) 4:VT_UI1, 255:VT_I4
[[nodiscard]] std::string traceText(const CallRecord& record);
// ... and as one JSON object, with every argument's value and type flag.
[[nodiscard]] std::string traceJson(const CallRecord& record);
// An error-log report as a JSON object.
[[nodiscard]] std::string reportJson(const errlog::Report& report);

}  // namespace cab::host
