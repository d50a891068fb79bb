#pragma once

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"

namespace cab::ctl {

// The page header as pages find and call it: created by ProgID, then called late-bound by these ids.
inline const Guid CLSID_Header = Guid::of("{47B36780-EFFE-4036-906A-FB925BA0E177}");
// The interface its events come through.
inline const Guid IID_HeaderEvents = Guid::of("{E79B54F8-0388-4F12-A074-7121702BB8F5}");
inline constexpr const char* ProgId_Header = "TarvoHeader.Header";

namespace header {
inline constexpr DispId TestAnzeige = 0x68030000;

// Events, by their place in the event interface of EventCount events.
inline constexpr DispId EreignisVorhanden = 9;
inline constexpr DispId EreignisNichtVorhanden = 10;
inline constexpr DispId Highalarm = 11;
inline constexpr int EventCount = 14;
}  // namespace header

}  // namespace cab::ctl
