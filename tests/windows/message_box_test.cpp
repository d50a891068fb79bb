// The system's message box as the page shows it: modal, an OK button only, the default title and
// the whole text; no tick of the page's timer runs while it is open, the one that fell due comes after.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/wide.h"
#include "platform/framework/ui_loop.h"
#include "platform/os/message_box.h"

namespace cab::os {
namespace {

// What the thread's hooks see of the box while it is open; they close it once the page's timer has
// fallen due there a few times.
struct Watch {
    HWND page = nullptr;  // a top-level window of the thread, which the box must disable
    const int* ticks = nullptr;
    HWND box = nullptr;
    std::wstring title;
    std::vector<int> buttons;  // the ids of the visible buttons
    std::vector<std::wstring> texts;
    bool pageEnabled = true;
    int ticksAtOpen = -1;
    int timerMessages = 0;  // the UI loop's timer messages that the box's own loop took
};

constexpr int TimerMessagesBeforeClosing = 3;

Watch* watch = nullptr;
HHOOK cbtHook = nullptr;
HHOOK messageHook = nullptr;

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

BOOL CALLBACK noteChild(HWND child, LPARAM) {
    // The box itself is not shown yet when it is activated: the children's own style says what shows.
    if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0) return TRUE;
    const std::wstring kind = classOf(child);
    if (lstrcmpiW(kind.c_str(), L"Button") == 0) watch->buttons.push_back(GetDlgCtrlID(child));
    if (lstrcmpiW(kind.c_str(), L"Static") == 0) watch->texts.push_back(textOf(child));
    return TRUE;
}

LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && watch && !watch->box && classOf(window) == L"#32770") {
        watch->box = window;
        watch->title = textOf(window);
        EnumChildWindows(window, noteChild, 0);
        watch->pageEnabled = IsWindowEnabled(watch->page) != FALSE;
        watch->ticksAtOpen = *watch->ticks;
    }
    return CallNextHookEx(cbtHook, code, wParam, lParam);
}

LRESULT CALLBACK onMessage(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && watch && watch->box && msg->message == WM_TIMER &&
        classOf(msg->hwnd) == L"CabinetUiLoop" && ++watch->timerMessages == TimerMessagesBeforeClosing)
        PostMessageW(watch->box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return CallNextHookEx(messageHook, code, wParam, lParam);
}

class SystemMessageBox : public ::testing::Test {
  protected:
    void SetUp() override {
        setMessageBoxHandler(nullptr);
        fw::UiLoop::install(&loop);
        page = CreateWindowExW(0, L"STATIC", L"page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(page, nullptr);
        SetActiveWindow(page);
        seen.page = page;
        seen.ticks = &ticks;
        watch = &seen;
        cbtHook = SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
        messageHook = SetWindowsHookExW(WH_GETMESSAGE, onMessage, nullptr, GetCurrentThreadId());
        ASSERT_TRUE(cbtHook && messageHook);
    }
    void TearDown() override {
        if (cbtHook) UnhookWindowsHookEx(cbtHook);
        if (messageHook) UnhookWindowsHookEx(messageHook);
        cbtHook = messageHook = nullptr;
        watch = nullptr;
        if (page) DestroyWindow(page);
        fw::UiLoop::install(nullptr);
    }

    fw::UiLoop loop{fw::UiLoop::ClockMode::Real};
    HWND page = nullptr;
    int ticks = 0;
    Watch seen;
};

TEST_F(SystemMessageBox, IsModalWithOkOnlyTheDefaultTitleAndHoldsTheTicksBack) {
    const int timer = loop.startTimer(10, [this] { ++ticks; });
    loop.runUntil([this] { return ticks >= 2; }, true);  // the timer ticks on the real clock

    const std::string text = "Picture 'C:\\Bilder\\Straße ✓.bmp' can not be loaded !";
    messageBox(text);

    ASSERT_NE(seen.box, nullptr) << "the system showed a box";
    EXPECT_EQ(seen.title, L"Error") << "the system's default title";
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), com::widen(text)), seen.texts.end());
    EXPECT_FALSE(seen.pageEnabled) << "the box is modal";
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_FALSE(IsWindow(seen.box));

    EXPECT_EQ(seen.timerMessages, TimerMessagesBeforeClosing) << "the timer fell due while the box was open";
    EXPECT_EQ(ticks, seen.ticksAtOpen) << "and no tick ran";
    EXPECT_FALSE(loop.ticksHeld());
    loop.runUntil([&] { return ticks > seen.ticksAtOpen; }, true);  // the held tick, once the box is gone
    loop.stopTimer(timer);
}

}  // namespace
}  // namespace cab::os
