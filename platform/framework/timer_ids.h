#pragma once

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"

namespace cab::fw {

// The framework's standard timer as pages find and call it: created by ProgID, then called
// late-bound by these ids.
inline const Guid CLSID_Timer = Guid::of("{6B1C2E0A-4F7D-4C58-9E0B-2A9D51C3E710}");
inline constexpr const char* ProgId_Timer = "VB.Timer";

namespace timer {
inline constexpr DispId Enabled = -514;
inline constexpr DispId Interval = 1;

// Its one event.
inline constexpr DispId TimerEvent = 0;
}  // namespace timer

}  // namespace cab::fw
