#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace cab::fw {

// The user-interface thread's loop: every handler and every timer tick runs here, one at a time.
// Other threads only post work to it. Its clock is either stepped by hand (tests, scenarios) or real.
class UiLoop {
  public:
    enum class ClockMode { Manual, Real };

    explicit UiLoop(ClockMode mode = ClockMode::Manual);
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    // The loop of the calling thread: the one installed there, or a manual one made on first use.
    static UiLoop& current();
    // Makes `loop` the calling thread's loop (nullptr goes back to the default one).
    static void install(UiLoop* loop);

    [[nodiscard]] std::int64_t nowMs() const;
    [[nodiscard]] ClockMode clockMode() const { return mode_; }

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
};

}  // namespace cab::fw
