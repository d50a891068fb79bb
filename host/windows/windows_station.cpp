#include "host/windows/windows_station.h"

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

// A message box comes up as a dialog: it is read, told, and closed with its OK.
LRESULT CALLBACK WindowsStation::closeBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && current) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (std::wstring(cls) == L"#32770") {
            const std::string text = windowText(GetDlgItem(box, 0xFFFF));
            if (current->onMessageBox) current->onMessageBox(text, windowText(box));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HResult WindowsStation::registerLibrary(const std::string& file, std::string& error) {
    HMODULE library = LoadLibraryExW(com::widen(file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        error = "the library " + file + " cannot be loaded";
        return HResult{static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError()))};
    }
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<Entry>(GetProcAddress(library, "DllRegisterServer"));
    HResult hr = hr::ProcNotFound;
    if (entry) hr = HResult{static_cast<std::int32_t>(entry())};
    if (hr.failed()) error = "the registration of " + file + " failed";
    FreeLibrary(library);
    return hr;
}

Dispatch* WindowsStation::madeLast(const Guid& clsid) const {
    auto it = made_.find(clsid);
    return it == made_.end() ? nullptr : it->second;
}

}  // namespace cab::host
