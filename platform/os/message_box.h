#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/hresult.h"

namespace cab::os {

// The buttons a box offers, by the system's numbers; the page's boxes have an OK button only.
enum class MessageBoxButtons : std::uint32_t { Ok = 0 };

// Shows `text` in a modal box with `buttons` and `title` (none: the system's default title), and
// returns when the operator has closed it. A host may show it its own way (setMessageBoxHandler);
// without a handler the system shows it (on our Linux platform, on standard error, closing at once).
// A box that cannot be shown (a failure injected into "MessageBox.Show") fails with that result and
// shows nothing. The call is recorded with its text, buttons and title (VT_EMPTY for the default).
[[nodiscard]] HResult messageBox(std::string_view text, MessageBoxButtons buttons,
                                 const std::optional<std::string>& title);

// The host's way of showing a box: it must not return before the box is closed.
void setMessageBoxHandler(std::function<void(const std::string&)> handler);

}  // namespace cab::os
