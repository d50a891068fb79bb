#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/os/message_box.h"
#include "platform/os/profile_reader.h"
#include "platform/os/screen_metrics.h"

// What each system does itself, behind the services of platform/os: one backend per system
// (system_services_linux.cpp, system_services_windows.cpp).
namespace cab::os::system {

// Shows the modal box with its buttons and title (none: the default one) and returns once it is
// closed.
void showMessageBox(const std::string& text, MessageBoxButtons buttons,
                    const std::optional<std::string>& title);

// The system's profile-string read and picture loader, as os::getPrivateProfileString and
// os::loadPictureFile describe them; those record the call and hand it here.
[[nodiscard]] ProfileString readProfileString(std::string_view section, std::string_view key,
                                              std::string_view defaultText, std::uint32_t bufferSize,
                                              const std::string& path);
[[nodiscard]] HResult loadPictureFile(const std::string& path, Ref<Dispatch>& out);

// The screen's twips per pixel as the system reports them.
[[nodiscard]] ScreenMetrics screenMetrics();

// `t` in the local time zone.
[[nodiscard]] std::tm localTime(std::time_t t);

// Sets the process's environment variable `name` to `value`, or removes it for a null value.
void setEnvironment(const std::string& name, const char* value);

// True where the file system finds a name in any letter case (Windows): a name found there may
// still be stored in another case.
[[nodiscard]] bool fileNamesIgnoreCase();

// The system's class registry, asked for what no factory of this process serves: a new object of
// class `clsid` as our interface `iid`, add-ref'ed (hr::ClassNotRegistered where the system has
// none); and the class of a ProgID.
[[nodiscard]] HResult createInstance(const Guid& clsid, const Guid& iid, void** out);
[[nodiscard]] std::optional<Guid> classOfProgId(std::string_view progId);

}  // namespace cab::os::system
