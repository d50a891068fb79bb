// The screen's twips per pixel from the system: 1440 over its logical pixels per inch, read from the
// screen's device context, so a station at another density lays the page out for that one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/com/wide.h"
#include "platform/os/screen_metrics.h"
#include "platform/os/system_services.h"

namespace cab::os {
namespace {

struct Density {
    int x = 0;
    int y = 0;
};

Density screenDensity() {
    HDC screen = GetDC(nullptr);
    const Density d{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return d;
}

TEST(ScreenMetrics, AreTheSystemsTwipsPerPixel) {
    const Density d = screenDensity();
    ASSERT_GT(d.x, 0);
    const ScreenMetrics m = system::screenMetrics();
    EXPECT_EQ(m.twipsPerPixelX, 1440.0f / static_cast<float>(d.x));
    EXPECT_EQ(m.twipsPerPixelY, 1440.0f / static_cast<float>(d.y));
    EXPECT_EQ(screenMetrics().dotsPerInchX(), d.x) << "what the page starts from";
    EXPECT_EQ(screenMetrics().dotsPerInchY(), d.y);
}

// The system's density is the user's setting, read when a program starts: a program of its own reads
// it at 120 dots per inch. The setting is the test prefix's, so no other test may run meanwhile (its
// CTest entry runs alone).
constexpr const wchar_t* DesktopKey = L"Control Panel\\Desktop";
constexpr DWORD OtherDensity = 120;

TEST(DISABLED_ScreenDensity, TwelveTwipsPerPixelAt120DotsPerInch) {
    HKEY desktop = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &desktop, nullptr),
              ERROR_SUCCESS);
    DWORD before = 0;
    DWORD size = sizeof before;
    const bool hadValue = RegQueryValueExW(desktop, L"LogPixels", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&before), &size) == ERROR_SUCCESS;
    ASSERT_EQ(RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&OtherDensity), sizeof OtherDensity),
              ERROR_SUCCESS);

    std::wstring program(MAX_PATH, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
    std::wstring command =
        L"\"" + program + L"\" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ScreenDensityChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &child) != FALSE;
    DWORD exitCode = 1;
    if (started) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &exitCode);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }

    if (hadValue)
        RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before),
                       sizeof before);
    else
        RegDeleteValueW(desktop, L"LogPixels");
    RegCloseKey(desktop);
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0u) << "the program at 120 dots per inch passed";
}

TEST(DISABLED_ScreenDensityChild, ReadsTheDensityItStartedWith) {
    const Density d = screenDensity();
    ASSERT_EQ(d.x, static_cast<int>(OtherDensity));
    EXPECT_EQ(system::screenMetrics().twipsPerPixelX, 12.0f);
    EXPECT_EQ(system::screenMetrics().twipsPerPixelY, 12.0f);
    EXPECT_EQ(screenMetrics().dotsPerInchX(), 120);
}

}  // namespace
}  // namespace cab::os
