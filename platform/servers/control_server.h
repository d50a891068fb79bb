#pragma once

#include <windows.h>

#include <unknwn.h>

#include "platform/automation/dispatch.h"

namespace cab::servers {

// One of our child controls served to the system as the ActiveX control a page hosts: its members
// through IDispatch, its stored state through IPersistStreamInit or IPersistPropertyBag, its events
// through a connection point of `events`, in-place activation in a window of its own (the footer's
// window takes the operator's clicks on its keys), and its view. The result is counted once.
// Finding its connection point and advising a sink to it can be made to fail, by the control's name
// on its page ("Header.FindConnectionPoint", "Header.Advise").
[[nodiscard]] IUnknown* serveControl(Ref<Dispatch> control, const GUID& clsid, const GUID& events);

}  // namespace cab::servers
