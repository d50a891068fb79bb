#pragma once

#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

#include "platform/framework/user_control.h"

namespace cab::activex {

// What a page's ActiveX object is, from its type library and registration.
struct PageClass {
    GUID clsid;
    IID defaultInterface;  // its dispatch interface, with no member of its own
    IID events;            // its source interface, with no event
    DWORD miscStatus;
    ITypeLib* types;  // counted by the object while it lives
};

// Serves `page` to a container as the ActiveX control it is: in-place activation in a window of its
// own, its size in HIMETRIC to the container and in twips to the page, its view, its persistence,
// its (empty) events and its type information. The container's calls raise the page's lifecycle
// handlers: Resize, Show when it becomes visible, Paint; Terminate at the last release. The result
// is the object's IUnknown, counted once for the caller; nothing thrown ever leaves it.
[[nodiscard]] IUnknown* servePage(Ref<fw::UserControl> page, const PageClass& cls);

}  // namespace cab::activex
