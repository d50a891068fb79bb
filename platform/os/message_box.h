#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cab::os {

// The buttons a box offers, by the system's numbers; the page's boxes have an OK button only.
enum class MessageBoxButtons : std::uint32_t { Ok = 0 };

// "OK".
[[nodiscard]] std::string_view buttonsName(MessageBoxButtons buttons);

// Shows `text` in a modal box with `buttons` and `title` (none: the system's default title), and
// returns when the operator has closed it. A host may show it its own way (setMessageBoxHandler);
// without a handler the system shows it (on our Linux platform, on standard error, closing at once).
void messageBox(std::string_view text, MessageBoxButtons buttons, const std::optional<std::string>& title);

// The host's way of showing a box: it must not return before the box is closed.
void setMessageBoxHandler(std::function<void(const std::string&)> handler);

}  // namespace cab::os
