/*
 * Drives the UI loop from the Windows message queue through a message-only window made for each
 * loop. Timer expiries and posted wakes both reach the window procedure, which finds the loop
 * through a pointer stored on the window and calls systemTimerDue or systemWorkPosted. If the
 * window cannot be made, deliversTicks answers false and the timer and wake calls do nothing.
 */
#include <windows.h>

#include "platform/framework/ui_loop.h"

namespace cab::fw {
namespace {

constexpr UINT WorkPosted = WM_APP + 1;
constexpr const wchar_t* WindowClass = L"CabinetUiLoop";

// The real clock on Windows: the system's timers of a message-only window of the UI thread, and
// posted work announced by a message to it. Whoever runs the thread's messages (a container's own
// loop, a modal box's loop, or ours) delivers both.
class MessageWindowClock final : public UiLoop::System {
  public:
    explicit MessageWindowClock(UiLoop& loop) : loop_(loop) {
        HINSTANCE module = nullptr;
        // Finds the module that holds this procedure, which may be a DLL rather than the process's
        // executable. Its reference count is left alone, so there is nothing to free afterwards.
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&procedure), &module);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &procedure;
        wc.hInstance = module;
        wc.lpszClassName = WindowClass;
        RegisterClassExW(&wc);  // a second loop finds the class there already
        window_ = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
        // Set only once the window exists: messages sent during CreateWindowExW find a null loop
        // and go to DefWindowProcW.
        if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&loop_));
    }
    ~MessageWindowClock() override {
        if (window_) DestroyWindow(window_);
    }
    MessageWindowClock(const MessageWindowClock&) = delete;
    MessageWindowClock& operator=(const MessageWindowClock&) = delete;

    [[nodiscard]] bool deliversTicks() const override { return window_ != nullptr; }
    void startTimer(int id, std::int64_t intervalMs) override {
        if (window_) SetTimer(window_, static_cast<UINT_PTR>(id), static_cast<UINT>(intervalMs), nullptr);
    }
    void stopTimer(int id) override {
        if (window_) KillTimer(window_, static_cast<UINT_PTR>(id));
    }
    void wake() override {
        if (window_) PostMessageW(window_, WorkPosted, 0, 0);
    }
    void wait(std::int64_t timeoutMs) override {
        // With MWMO_INPUTAVAILABLE, input that was seen earlier but is still queued ends the wait
        // too; without it the thread could sleep on top of waiting messages.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeoutMs), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Puts the quit back for the outer message loop to find, and leaves at once, since
                // the next peek would fetch it again.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* loop = reinterpret_cast<UiLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (loop && message == WM_TIMER) {
            loop->systemTimerDue(static_cast<int>(wParam));
            return 0;
        }
        if (loop && message == WorkPosted) {
            loop->systemWorkPosted();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    UiLoop& loop_;
    HWND window_ = nullptr;
};

}  // namespace

UiLoop::ClockMode UiLoop::defaultClockMode() {
    return ClockMode::Real;
}

std::unique_ptr<UiLoop::System> UiLoop::makeSystem(UiLoop& loop) {
    return std::make_unique<MessageWindowClock>(loop);
}

}  // namespace cab::fw
