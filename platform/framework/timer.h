#pragma once

#include "platform/automation/table_dispatch.h"
#include "platform/framework/events.h"
#include "platform/framework/site.h"
#include "platform/framework/timer_ids.h"
#include "platform/framework/ui_loop.h"

namespace cab::fw {

// The framework's standard timer: Enabled and Interval (milliseconds), and one event, Timer, at
// each interval while enabled with an interval above 0. Ticks come from the thread's UiLoop.
class Timer final : public TableDispatch, public EventSource, public SitedControl {
  public:
    Timer();
    ~Timer() override;

    void* queryInterface(const Guid& iid) override;
    [[nodiscard]] std::string typeName() const override { return "Timer"; }

    HResult advise(Ref<Dispatch> sink, std::uint32_t& cookie) override {
        return sinks_.advise(std::move(sink), cookie);
    }
    HResult unadvise(std::uint32_t cookie) override { return sinks_.unadvise(cookie); }
    void site(std::string_view name, const Rect& rect, std::span<const StoredSetting> settings) override;

    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] std::int32_t interval() const { return interval_; }
    void setEnabled(bool on);
    void setInterval(std::int32_t ms);

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
    void reschedule();

    bool enabled_ = true;
    std::int32_t interval_ = 0;
    int timerId_ = 0;
    UiLoop* loop_ = nullptr;  // the loop the running timer is on
    EventConnections sinks_;
};

}  // namespace cab::fw
