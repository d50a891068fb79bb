#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/framework/ui_loop.h"

namespace cab::fw {
namespace {

// Our platform has no message queue: the loop keeps its own due times and sleeps until a wake.
class ConditionClock final : public UiLoop::System {
  public:
    [[nodiscard]] bool deliversTicks() const override { return false; }
    void startTimer(int, std::int64_t) override {}
    void stopTimer(int) override {}
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }
    void wait(std::int64_t timeoutMs) override {
        std::unique_lock lock(mutex_);
        if (timeoutMs > 0)
            wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
        woken_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

}  // namespace

UiLoop::ClockMode UiLoop::defaultClockMode() {
    return ClockMode::Manual;
}

std::unique_ptr<UiLoop::System> UiLoop::makeSystem(UiLoop&) {
    return std::make_unique<ConditionClock>();
}

}  // namespace cab::fw
