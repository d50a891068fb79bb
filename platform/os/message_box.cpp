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

std::string_view buttonsName(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok:
            return "OK";
    }
    return "?";
}

void setMessageBoxHandler(std::function<void(const std::string&)> h) {
    handler() = std::move(h);
}

void messageBox(std::string_view text, MessageBoxButtons buttons, const std::optional<std::string>& title) {
    const std::string message(text);
    Probe& probe = Probe::instance();
    if (probe.recording()) probe.record(MessageBoxRecord{message, std::string(buttonsName(buttons)), title});
    if (handler()) {
        handler()(message);
    } else {
        system::showMessageBox(message, buttons, title);
    }
}

}  // namespace cab::os
