#include <windows.h>

#include "platform/com/wide.h"
#include "platform/framework/ui_loop.h"
#include "platform/os/system_services.h"

namespace cab::os::system {

void showMessageBox(const std::string& text) {
    // The box's own loop goes on dispatching the timer's messages: the UI loop holds the ticks back
    // until it is closed. A null caption is the system's default title.
    const fw::UiLoop::TickHold hold(fw::UiLoop::current());
    MessageBoxW(GetActiveWindow(), com::widen(text).c_str(), nullptr, MB_OK | MB_TASKMODAL);
}

ScreenMetrics screenMetrics() {
    ScreenMetrics m;
    if (HDC screen = GetDC(nullptr)) {
        const int x = GetDeviceCaps(screen, LOGPIXELSX);
        const int y = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (x > 0) m.twipsPerPixelX = 1440.0f / static_cast<float>(x);
        if (y > 0) m.twipsPerPixelY = 1440.0f / static_cast<float>(y);
    }
    return m;
}

}  // namespace cab::os::system
