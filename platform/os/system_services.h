#pragma once

#include <string>

#include "platform/os/screen_metrics.h"

// What each system does itself, behind the services of platform/os: one backend per system
// (system_services_linux.cpp, system_services_windows.cpp).
namespace cab::os::system {

// Shows the modal box with its OK button and the default title and returns once it is closed.
void showMessageBox(const std::string& text);

// The screen's twips per pixel as the system reports them.
[[nodiscard]] ScreenMetrics screenMetrics();

}  // namespace cab::os::system
