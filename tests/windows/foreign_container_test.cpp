// The page in a container that is not ours: the system's own ActiveX host window, which makes a
// control by its ProgID, sites it and activates it in place, as any container on a station may.
#include <windows.h>

#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "host/windows/windows_station.h"
#include "packaging/class_ids.h"
#include "platform/automation/probe.h"
#include "platform/com/wide.h"
#include "platform/controls/footer.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header.h"
#include "platform/controls/header_ids.h"
#include "platform/errorlog/error_log.h"
#include "tests/support/station.h"

namespace cab {
namespace {

const std::string Library = CABINET_BINARY_DIR "\\packaging\\Orm_Cabinet.ocx";
const std::string DemoLine = CABINET_SOURCE_DIR "/examples/demo-line";

std::size_t countCalls(std::string_view call) {
    std::size_t n = 0;
    for (const CallRecord& r : Probe::instance().records()) n += r.call() == call;
    return n;
}

void pumpMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

HRESULT canUnloadNow() {
    HMODULE loaded = GetModuleHandleW(L"Orm_Cabinet.ocx");
    if (!loaded) return S_OK;
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<CanUnload>(GetProcAddress(loaded, "DllCanUnloadNow"));
    return entry ? entry() : E_FAIL;
}

// The system's host window class and its accessor, by name from the system's library.
struct SystemControlHost {
    using Init = BOOL(WINAPI*)();
    using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
    Init init = nullptr;
    GetControl getControl = nullptr;

    SystemControlHost() {
        if (HMODULE atl = LoadLibraryW(L"atl.dll")) {
            init = reinterpret_cast<Init>(GetProcAddress(atl, "AtlAxWinInit"));
            getControl = reinterpret_cast<GetControl>(GetProcAddress(atl, "AtlAxGetControl"));
        }
    }
};

TEST(ForeignContainer, TheSystemsControlHostMakesThePageByItsProgIdDrivesItAndReleasesItWhole) {
    Probe::instance().reset();
    Probe::instance().setRecording(true);
    errlog::ErrorLogBook::instance().clear();
    host::WindowsStation station;
    test::defineLineVariables(station.runtime);
    station.runtime.setProjectFolder(com::widen(DemoLine));
    std::string error;
    ASSERT_EQ(station.registerLibrary(Library, error), hr::Ok) << error;
    const SystemControlHost system;
    ASSERT_TRUE(system.init && system.getControl);
    ASSERT_TRUE(system.init());

    // The host window's title names the control it makes.
    const std::wstring progId = com::widen(packaging::ProgId_Cabinet);
    HWND host = CreateWindowExW(0, L"AtlAxWin", progId.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1400,
                                1100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(host) << GetLastError();
    pumpMessages();
    IUnknown* control = nullptr;
    ASSERT_EQ(system.getControl(host, &control), S_OK);
    ASSERT_TRUE(control);
    control->Release();  // the host keeps its own
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>")->text(), "Orm_Cabinet") << "start-up ran";
    EXPECT_EQ(canUnloadNow(), S_FALSE);

    HWND page = GetWindow(host, GW_CHILD);
    ASSERT_TRUE(page) << "active in place, in a window of its own";
    RECT client{};
    GetClientRect(page, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
    EXPECT_EQ(countCalls("Timer.Enabled"), 1u) << "set-up ran when it became visible";
    EXPECT_EQ(countCalls("VWAlarmInfo.Draw"), 1u);

    // The children's events reach the page through this host too.
    auto* header = dynamic_cast<ctl::Header*>(station.madeLast(ctl::CLSID_Header));
    ASSERT_TRUE(header);
    header->raiseEventsPresent();
    HWND keys = FindWindowExW(page, nullptr, L"CabinetChildControl", com::widen("Fußzeile").c_str());
    ASSERT_TRUE(keys);
    RECT r{};
    GetClientRect(keys, &r);
    SendMessageW(keys, WM_LBUTTONUP, 0, MAKELPARAM(r.right * 3 / (2 * ctl::Footer::KeyCount), r.bottom / 2));
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102}));

    // A larger host does not stretch the page.
    SetWindowPos(host, nullptr, 0, 0, 3000, 2000, SWP_NOZORDER | SWP_NOMOVE);
    pumpMessages();
    GetClientRect(page, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);

    DestroyWindow(host);
    pumpMessages();
    EXPECT_EQ(countCalls("Timer.Enabled"), 2u) << "Terminate stopped the timer";
    EXPECT_EQ(canUnloadNow(), S_OK) << "no page and no lock is left";
    EXPECT_TRUE(errlog::ErrorLogBook::instance().reports().empty());
    Probe::instance().reset();
}

}  // namespace
}  // namespace cab
