#include "host/windows/windows_station.h"

#include <cstdio>

#include "platform/com/registry_keys.h"
#include "platform/com/wide.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/standard_controls.h"

namespace cab::host {
namespace {

WindowsStation* current = nullptr;  // the hook of this thread's station

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return com::narrow(text);
}

// A message box's text: its static control that holds text (the other one holds the icon). Systems
// number that control differently, so it is found by what it is.
std::string boxText(HWND box) {
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (lstrcmpiW(cls, L"Static") != 0 || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                return TRUE;
            *reinterpret_cast<std::string*>(found) = windowText(child);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

}  // namespace

WindowsStation::WindowsStation() {
    fw::UiLoop::install(&loop);
    fw::registerStandardControls();
    ctl::registerControls();
    errlog::registerErrorLog();
    runtime.registerClasses();
    (void)served_.serve(servers::standInClasses());
    // The page finds its children by ProgID, as a station's installation lets it.
    std::vector<com::RegistryKey> names;
    for (const servers::ServedClass& c : servers::standInClasses()) {
        names.push_back({c.progId, {{"", c.name}}});
        names.push_back({c.progId + "\\CLSID", {{"", c.clsid.toString()}}});
    }
    (void)com::writeRegistryKeys(HKEY_CLASSES_ROOT, names);
    servers::setCreationObserver([this](const Guid& clsid, Dispatch* ours) { made_[clsid] = ours; });
    current = this;
    hook_ = SetWindowsHookExW(WH_CBT, &WindowsStation::closeBoxes, nullptr, GetCurrentThreadId());
}

WindowsStation::~WindowsStation() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current = nullptr;
    servers::setCreationObserver(nullptr);
    served_.revoke();
    std::vector<std::string> names;
    for (const servers::ServedClass& c : servers::standInClasses()) names.push_back(c.progId);
    (void)com::removeRegistryTrees(HKEY_CLASSES_ROOT, names);
    fw::UiLoop::install(nullptr);
}

// A message box comes up as a dialog and is closed with its OK; it is read and told as it goes, when
// its text is surely set (some systems set it only after the box is active).
LRESULT CALLBACK WindowsStation::closeBoxes(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && current && !current->closing_) {
        wchar_t cls[16] = {};
        GetClassNameW(window, cls, 16);
        if (std::wstring(cls) == L"#32770") {
            current->closing_ = window;
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
    } else if (code == HCBT_DESTROYWND && current && window == current->closing_) {
        current->closing_ = nullptr;
        if (current->onMessageBox) current->onMessageBox(boxText(window), windowText(window));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HResult callRegistration(const std::string& file, bool unregister, std::string& error) {
    HMODULE library = LoadLibraryExW(com::widen(file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        error = "the library " + file + " cannot be loaded";
        return HResult{static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError()))};
    }
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    HResult hr = hr::ProcNotFound;
    if (entry) hr = HResult{static_cast<std::int32_t>(entry())};
    if (hr.failed()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr.code));
        error = file + ": " + name + " failed: " + code;
    }
    FreeLibrary(library);
    return hr;
}

HResult WindowsStation::registerLibrary(const std::string& file, std::string& error) {
    return callRegistration(file, false, error);
}

Dispatch* WindowsStation::madeLast(const Guid& clsid) const {
    auto it = made_.find(clsid);
    return it == made_.end() ? nullptr : it->second;
}

}  // namespace cab::host
