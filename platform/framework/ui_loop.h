#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace cab::fw {

// The user-interface thread's loop: every handler and every timer tick runs here, one at a time.
// Other threads only post work to it. Its clock is either stepped by hand (tests, scenarios) or real.
// On the real clock the system does the waiting: on Windows the timers are the system's timers of a
// message-only window, and whatever message loop runs the thread (a container's own) delivers them.
class UiLoop {
  public:
    enum class ClockMode { Manual, Real };

    explicit UiLoop(ClockMode mode = ClockMode::Manual);
    ~UiLoop();
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    // Holds every tick back while it lives (a modal box is open, and the box's own message loop would
    // go on delivering them); a timer that fell due meanwhile ticks once when the last hold ends.
    class TickHold {
      public:
        explicit TickHold(UiLoop& loop);
        ~TickHold();
        TickHold(const TickHold&) = delete;
        TickHold& operator=(const TickHold&) = delete;

      private:
        UiLoop& loop_;
    };

    // The loop of the calling thread: the one installed there, or one of the system's default clock
    // made on first use.
    static UiLoop& current();
    // The same in this library alone, whatever a station shares (what a station's program exports).
    static UiLoop& ownCurrent();
    // Our Linux platform's threads have a stepped clock until a host installs its loop; a Windows
    // thread has the real one, as a control on a station expects.
    [[nodiscard]] static ClockMode defaultClockMode();
    // Makes `loop` the calling thread's loop (nullptr goes back to the default one).
    static void install(UiLoop* loop);

    [[nodiscard]] std::int64_t nowMs() const;
    [[nodiscard]] ClockMode clockMode() const { return mode_; }
    [[nodiscard]] bool ticksHeld() const { return holds_ > 0; }

    // Starts a periodic timer; the callback runs on the loop every `intervalMs` milliseconds.
    int startTimer(std::int64_t intervalMs, std::function<void()> tick);
    void stopTimer(int id);
    [[nodiscard]] bool timerRunning(int id) const;

    // Thread-safe: queues work for the loop's thread.
    void post(std::function<void()> work);

    // Manual clock: moves time forward by `ms`, running posted work and every tick that falls due,
    // in the order of their due times.
    void advance(std::int64_t ms);
    // Runs the posted work and the ticks due now.
    void runPending();
    // Real clock: runs until quit(), sleeping until the next due tick or posted work.
    void run();
    // Runs the loop nested until `done` holds (a modal box waits here); ticks run too when `ticks`.
    void runUntil(const std::function<bool()>& done, bool ticks);
    void quit();

    // The real clock's side in the system, one backend per system (ui_loop_system_*.cpp).
    struct System {
        virtual ~System() = default;
        // True when the system delivers the ticks itself (systemTimerDue), whoever runs the messages.
        [[nodiscard]] virtual bool deliversTicks() const = 0;
        virtual void startTimer(int id, std::int64_t intervalMs) = 0;
        virtual void stopTimer(int id) = 0;
        // Any thread: wakes a wait.
        virtual void wake() = 0;
        // Waits at most `timeoutMs` for a wake or the system's messages, and handles what came.
        virtual void wait(std::int64_t timeoutMs) = 0;
    };
    [[nodiscard]] static std::unique_ptr<System> makeSystem(UiLoop& loop);

    // The system's timer `id` fell due (real clock): its tick runs unless ticks are held.
    void systemTimerDue(int id);
    // The system woke the loop for posted work.
    void systemWorkPosted() { runPostedWork(); }

  private:
    struct TimerEntry {
        std::int64_t intervalMs;
        std::int64_t dueMs;
        std::function<void()> tick;
    };

    bool runPostedWork();
    bool runOneDueTimer(std::int64_t now);
    [[nodiscard]] std::int64_t nextDue() const;

    ClockMode mode_;
    std::int64_t manualNow_ = 0;
    std::int64_t realStart_ = 0;
    int nextTimerId_ = 1;
    std::map<int, TimerEntry> timers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> posted_;
    bool quit_ = false;
    int holds_ = 0;
    std::vector<int> missed_;         // timers that fell due while ticks were held
    std::unique_ptr<System> system_;  // the real clock's system side
};

}  // namespace cab::fw
