#include <cstdio>

#include "platform/os/system_services.h"

namespace cab::os::system {

// Our platform has no screen: a box shows on standard error and closes at once.
void showMessageBox(const std::string& text) {
    std::fprintf(stderr, "[message box] %s\n", text.c_str());
}

// The common screen of 96 dots per inch.
ScreenMetrics screenMetrics() {
    return ScreenMetrics{};
}

}  // namespace cab::os::system
