#pragma once

#include <cstdint>
#include <optional>

namespace cab::fw {

// The inner size of a page's window, in twips. A child that draws on its page (the alarm strip)
// asks for it by the window handle the page gave it, as a windowless control asks the system for
// its container window's client area. Nothing for a handle that names no window of a page.
struct WindowSize {
    float width = 0;
    float height = 0;
};
[[nodiscard]] std::optional<WindowSize> windowSize(std::int32_t window);

}  // namespace cab::fw
