#pragma once

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"

namespace cab::ctl {

// The caption control as pages find and call it: created by ProgID, then called late-bound by these
// ids (its font, alignment and place by name).
inline const Guid CLSID_Caption = Guid::of("{1583735D-33E1-4A6D-A5F8-A53C498F25BE}");
// The interface its events come through.
inline const Guid IID_CaptionEvents = Guid::of("{1604871A-93F5-41F1-90AD-D7745D8FE5F6}");
inline constexpr const char* ProgId_Caption = "VWSLanguageLib.VWSIndex";

namespace caption {
inline constexpr DispId Background = 17;
inline constexpr int EventCount = 17;
}  // namespace caption

}  // namespace cab::ctl
