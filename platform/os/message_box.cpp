/*
 * Shows a message through the host's handler if one is set, else through the system. The probe
 * comes first: it may inject a failure, and it records the call with its text and result code
 * before anything is shown.
 */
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

HResult messageBox(std::string_view text) {
    const std::string message(text);
    Probe& probe = Probe::instance();
    std::optional<std::int32_t> injected;
    if (probe.active()) {
        const Variant arg = Variant::text(message);
        injected = probe.injectedFailure("MessageBox", "Show", &arg);
    }
    if (probe.recording())
        probe.record(CallRecord{"MessageBox",
                                "Show",
                                "method",
                                {{vt::Bstr, "\"" + message + "\""}},
                                std::nullopt,
                                injected.value_or(0)});
    // Comes after the recording, so that an injected failure also appears among the recorded
    // calls, with its code instead of 0.
    if (injected) return injectedResult(*injected);
    if (handler()) {
        handler()(message);
    } else {
        system::showMessageBox(message);
    }
    return hr::Ok;
}

}  // namespace cab::os
