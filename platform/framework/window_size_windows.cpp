#include <windows.h>

#include "platform/framework/window_size.h"
#include "platform/os/screen_metrics.h"

namespace cab::fw {

std::optional<WindowSize> windowSize(std::int32_t window) {
    // A window handle keeps its meaning in its low 32 bits on 64-bit Windows too.
    HWND handle = reinterpret_cast<HWND>(static_cast<std::intptr_t>(window));
    RECT client{};
    if (window == 0 || !IsWindow(handle) || !GetClientRect(handle, &client)) return std::nullopt;
    const os::ScreenMetrics& m = os::screenMetrics();
    return WindowSize{static_cast<float>(client.right - client.left) * m.twipsPerPixelX,
                      static_cast<float>(client.bottom - client.top) * m.twipsPerPixelY};
}

}  // namespace cab::fw
