#include <cstdio>
#include <cstdlib>

#include "platform/os/system_services.h"

namespace cab::os::system {

// Our platform has no screen: a box shows on standard error and closes at once.
void showMessageBox(const std::string& text, MessageBoxButtons, const std::optional<std::string>& title) {
    if (title)
        std::fprintf(stderr, "[message box: %s] %s\n", title->c_str(), text.c_str());
    else
        std::fprintf(stderr, "[message box] %s\n", text.c_str());
}

// The common screen of 96 dots per inch.
ScreenMetrics screenMetrics() {
    return ScreenMetrics{};
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

void setEnvironment(const std::string& name, const char* value) {
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

bool fileNamesIgnoreCase() {
    return false;
}

// Our platform's classes are all the process's own, or found through the registry file by the host.
HResult createInstance(const Guid&, const Guid&, void**) {
    return hr::ClassNotRegistered;
}

std::optional<Guid> classOfProgId(std::string_view) {
    return std::nullopt;
}

}  // namespace cab::os::system
