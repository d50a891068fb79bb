#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/hresult.h"

namespace cab::os {

// Shows `text` in a modal box with an OK button and the default title, and returns when the operator
// has closed it. A host may show it its own way (setMessageBoxHandler); without a handler the system
// shows it (on our Linux platform, on standard error, closing at once). A box that cannot be shown
// (a failure injected into "MessageBox.Show") fails with that result and shows nothing.
[[nodiscard]] HResult messageBox(std::string_view text);

// The host's way of showing a box: it must not return before the box is closed.
void setMessageBoxHandler(std::function<void(const std::string&)> handler);

}  // namespace cab::os
