#include <windows.h>

#include <cstdlib>

#include "platform/com/wide.h"
#include "platform/framework/ui_loop.h"
#include "platform/os/system_services.h"

namespace cab::os::system {

void showMessageBox(const std::string& text, MessageBoxButtons buttons,
                    const std::optional<std::string>& title) {
    // The box's own loop goes on dispatching the timer's messages: the UI loop holds the ticks back
    // until it is closed. A null caption is the system's default title.
    const fw::UiLoop::TickHold hold(fw::UiLoop::current());
    const std::wstring caption = title ? com::widen(*title) : std::wstring();
    MessageBoxW(GetActiveWindow(), com::widen(text).c_str(), title ? caption.c_str() : nullptr,
                static_cast<UINT>(buttons) | MB_TASKMODAL);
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

bool fileNamesIgnoreCase() {
    return true;
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}

void setEnvironment(const std::string& name, const char* value) {
    // The C library's copy is what getenv reads ("NAME=" removes it there); the system's is what
    // programs started from here inherit.
    _putenv((name + "=" + (value ? value : "")).c_str());
    SetEnvironmentVariableW(com::widen(name).c_str(), value ? com::widen(value).c_str() : nullptr);
}

}  // namespace cab::os::system
