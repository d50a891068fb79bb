#include "platform/framework/ui_loop.h"

#include <chrono>
#include <limits>

namespace cab::fw {
namespace {
thread_local UiLoop* installed = nullptr;

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

UiLoop::UiLoop(ClockMode mode) : mode_(mode), realStart_(steadyMs()) {}

UiLoop& UiLoop::current() {
    if (installed) return *installed;
    // Never destroyed: timers of objects that outlive the thread's other storage still stop on it.
    thread_local UiLoop* fallback = nullptr;
    if (!fallback) fallback = new UiLoop;
    return *fallback;
}

void UiLoop::install(UiLoop* loop) {
    installed = loop;
}

std::int64_t UiLoop::nowMs() const {
    return mode_ == ClockMode::Manual ? manualNow_ : steadyMs() - realStart_;
}

int UiLoop::startTimer(std::int64_t intervalMs, std::function<void()> tick) {
    const int id = nextTimerId_++;
    timers_[id] = TimerEntry{intervalMs, nowMs() + intervalMs, std::move(tick)};
    wake_.notify_all();
    return id;
}

void UiLoop::stopTimer(int id) {
    timers_.erase(id);
}

bool UiLoop::timerRunning(int id) const {
    return timers_.count(id) != 0;
}

void UiLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    wake_.notify_all();
}

bool UiLoop::runPostedWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(posted_);
    }
    for (auto& w : work) w();
    return !work.empty();
}

std::int64_t UiLoop::nextDue() const {
    std::int64_t due = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, t] : timers_)
        if (t.dueMs < due) due = t.dueMs;
    return due;
}

bool UiLoop::runOneDueTimer(std::int64_t now) {
    int best = 0;
    std::int64_t bestDue = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, t] : timers_) {
        if (t.dueMs <= now && t.dueMs < bestDue) {
            best = id;
            bestDue = t.dueMs;
        }
    }
    if (!best) return false;
    TimerEntry& entry = timers_[best];
    // A stepped clock delivers every tick it passes; a real loop that fell behind fires once and
    // moves on, as a window's timer message does.
    const std::int64_t next = bestDue + entry.intervalMs;
    entry.dueMs = (mode_ == ClockMode::Manual || next > now) ? next : now + entry.intervalMs;
    std::function<void()> tick = entry.tick;  // the handler may stop its own timer
    tick();
    return true;
}

void UiLoop::advance(std::int64_t ms) {
    const std::int64_t target = manualNow_ + ms;
    runPostedWork();
    for (;;) {
        const std::int64_t due = nextDue();
        if (due > target) break;
        manualNow_ = std::max(manualNow_, due);
        runOneDueTimer(manualNow_);
        runPostedWork();
    }
    manualNow_ = target;
}

void UiLoop::runPending() {
    runPostedWork();
    while (runOneDueTimer(nowMs())) runPostedWork();
}

void UiLoop::run() {
    quit_ = false;
    runUntil([this] { return quit_; }, true);
}

void UiLoop::runUntil(const std::function<bool()>& done, bool ticks) {
    while (!done()) {
        bool worked = runPostedWork();
        if (ticks) worked = runOneDueTimer(nowMs()) || worked;
        if (worked || done()) continue;
        std::unique_lock lock(mutex_);
        if (!posted_.empty()) continue;
        if (mode_ == ClockMode::Manual) {
            wake_.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        const std::int64_t due = ticks ? nextDue() : std::numeric_limits<std::int64_t>::max();
        const std::int64_t wait = std::min<std::int64_t>(due - nowMs(), 50);
        if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

void UiLoop::quit() {
    post([this] { quit_ = true; });
}

}  // namespace cab::fw
