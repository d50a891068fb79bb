#include "platform/framework/ui_loop.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "platform/automation/station_link.h"

namespace cab::fw {
namespace {
thread_local UiLoop* installed = nullptr;

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

UiLoop::UiLoop(ClockMode mode)
    : mode_(mode), realStart_(steadyMs()), system_(mode == ClockMode::Real ? makeSystem(*this) : nullptr) {}

UiLoop::~UiLoop() = default;

UiLoop::TickHold::TickHold(UiLoop& loop) : loop_(loop) {
    ++loop_.holds_;
}

UiLoop::TickHold::~TickHold() {
    if (--loop_.holds_ > 0 || loop_.missed_.empty()) return;
    // After the hold, not inside the statement that held: the held tick must not run in its middle.
    std::vector<int> missed = std::move(loop_.missed_);
    loop_.missed_.clear();
    UiLoop* loop = &loop_;
    loop_.post([loop, missed] {
        for (int id : missed) loop->systemTimerDue(id);
    });
}

UiLoop& UiLoop::current() {
    if (installed) return *installed;
    static const auto station = reinterpret_cast<StationLoopFn>(stationExport(StationLoopExport));
    if (station) return *station();
    return ownCurrent();
}

UiLoop& UiLoop::ownCurrent() {
    if (installed) return *installed;
    // Never destroyed: timers of objects that outlive the thread's other storage still stop on it.
    thread_local UiLoop* fallback = nullptr;
    if (!fallback) fallback = new UiLoop(defaultClockMode());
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
    if (system_) {
        system_->startTimer(id, intervalMs);
        system_->wake();
    }
    wake_.notify_all();
    return id;
}

void UiLoop::stopTimer(int id) {
    if (timers_.erase(id) && system_) system_->stopTimer(id);
}

void UiLoop::systemTimerDue(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    if (holds_ > 0) {
        if (std::find(missed_.begin(), missed_.end(), id) == missed_.end()) missed_.push_back(id);
        return;
    }
    it->second.dueMs = nowMs() + it->second.intervalMs;
    std::function<void()> tick = it->second.tick;  // the handler may stop its own timer
    tick();
}

bool UiLoop::timerRunning(int id) const {
    return timers_.count(id) != 0;
}

void UiLoop::post(std::function<void()> work) {
    // Woken under the lock: the loop cannot run this work (it may be the work that ends it and its
    // thread) before the poster is done with it.
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
    if (system_) system_->wake();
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
    // A loop nested without ticks holds them back, as a modal box does.
    std::optional<TickHold> hold;
    if (!ticks) hold.emplace(*this);
    const bool ownTicks = !system_ || !system_->deliversTicks();
    while (!done()) {
        bool worked = runPostedWork();
        if (ownTicks && holds_ == 0) worked = runOneDueTimer(nowMs()) || worked;
        if (worked || done()) continue;
        if (!system_) {
            std::unique_lock lock(mutex_);
            if (posted_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (!posted_.empty()) continue;
        }
        const std::int64_t due =
            ownTicks && holds_ == 0 ? nextDue() : std::numeric_limits<std::int64_t>::max();
        const std::int64_t wait = std::clamp<std::int64_t>(due - nowMs(), 0, 50);
        system_->wait(wait);
    }
}

void UiLoop::quit() {
    post([this] { quit_ = true; });
}

}  // namespace cab::fw
