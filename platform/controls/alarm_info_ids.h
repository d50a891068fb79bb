#pragma once

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"

namespace cab::ctl {

// The alarm-information strip as pages find and call it: created by ProgID, then called late-bound
// by these ids.
inline const Guid CLSID_AlarmInfo = Guid::of("{95B6C247-51E5-476D-BC39-B1A9F741DA23}");
// The interface its events come through.
inline const Guid IID_AlarmInfoEvents = Guid::of("{E4920F40-93AB-400E-A4FD-57FE34C5A400}");
inline constexpr const char* ProgId_AlarmInfo = "VW4AlarmInfoLib.VWAlarmInfo";

namespace alarminfo {
inline constexpr DispId TestMode = 2;
inline constexpr DispId Start = 10;
inline constexpr DispId Draw = 12;
inline constexpr DispId NextTestStep = 14;

// Events, by their place in the event interface of EventCount events.
inline constexpr DispId GetParentInfo = 14;
inline constexpr DispId GetAlarmSymbol = 15;
inline constexpr DispId EndOfTestMode = 16;
inline constexpr int EventCount = 17;
}  // namespace alarminfo

}  // namespace cab::ctl
