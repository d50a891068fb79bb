#include "platform/os/message_box.h"

#include "platform/automation/probe.h"
#include "platform/os/system_services.h"

namespace cab::os {
namespace {
std::function<void(const std::string&)>& handler() {
    static std::function<void(const std::string&)> h;
    return h;
}
}  // namespace

void setMessageBoxHandler(std::function<void(const std::string&)> h) {
    handler() = std::move(h);
}

void messageBox(std::string_view text) {
    const std::string message(text);
    Probe& probe = Probe::instance();
    if (probe.recording())
        probe.record(
            CallRecord{"MessageBox", "Show", "method", {{vt::Bstr, "\"" + message + "\""}}, std::nullopt, 0});
    if (handler()) {
        handler()(message);
    } else {
        system::showMessageBox(message);
    }
}

}  // namespace cab::os
