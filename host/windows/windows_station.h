#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/framework/ui_loop.h"
#include "platform/runtime/simulated_runtime.h"
#include "platform/servers/served_classes.h"

namespace cab::host {

// Loads the library `file` and calls its DllRegisterServer (its DllUnregisterServer with
// `unregister`), as regsvr32 does; the result and, on failure, `error`.
[[nodiscard]] HResult callRegistration(const std::string& file, bool unregister, std::string& error);

// A station on Windows, as our HMI runtime stands one up: the runtime's objects, the error log and
// the page's children (our stand-ins) served to the system from this process, so that a page
// library loaded by the system creates them by class identity and ProgID through it; a stepped
// clock that the libraries this program loads share; and message boxes closed as an operator
// closes them, each told to `onMessageBox` with its text and title.
class WindowsStation {
  public:
    WindowsStation();
    ~WindowsStation();
    WindowsStation(const WindowsStation&) = delete;
    WindowsStation& operator=(const WindowsStation&) = delete;

    // Registers the page library `file` as regsvr32 does (its own DllRegisterServer); the result
    // and, on failure, `error`.
    [[nodiscard]] HResult registerLibrary(const std::string& file, std::string& error);

    // The stand-in of class `clsid` the system made last (a page's child), or null.
    [[nodiscard]] Dispatch* madeLast(const Guid& clsid) const;
    void forgetMade() { made_.clear(); }

    std::function<void(const std::string& text, const std::string& title)> onMessageBox;

    rt::SimulatedRuntime runtime;
    fw::UiLoop loop{fw::UiLoop::ClockMode::Manual};

  private:
    static LRESULT CALLBACK closeBoxes(int code, WPARAM wParam, LPARAM lParam);

    servers::InProcessClasses served_;
    std::map<Guid, Dispatch*> made_;
    HHOOK hook_ = nullptr;
    HWND closing_ = nullptr;  // the message box being closed
};

}  // namespace cab::host
