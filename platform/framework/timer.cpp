/*
 * Turns the ticks of a UiLoop into the Timer event. Stored settings and late-bound puts both pass
 * through setEnabled or setInterval, which leave starting and stopping to reschedule. A timerId_
 * of 0 means no timer runs; any other belongs to loop_, which must be the loop that stops it.
 */
#include "platform/framework/timer.h"

#include "platform/automation/failure.h"
#include "platform/framework/ui_loop.h"

namespace cab::fw {
namespace {
constexpr MemberInfo members[] = {
    {timer::Enabled, "Enabled", GetPut, 0},
    {timer::Interval, "Interval", GetPut, 0},
};
}

Timer::Timer() : TableDispatch("Timer", "Timer", members) {}

Timer::~Timer() {
    // The tick callback holds a plain this, so it must not outlive the object.
    if (timerId_) loop_->stopTimer(timerId_);
}

void* Timer::queryInterface(const Guid& iid) {
    // The caller gets a bare void*, so the cast must pick the base's own address inside the
    // object.
    if (iid == IID_EventSource) return static_cast<EventSource*>(this);
    if (iid == IID_SitedControl) return static_cast<SitedControl*>(this);
    return TableDispatch::queryInterface(iid);
}

void Timer::site(std::string_view name, const Rect&, std::span<const StoredSetting> settings) {
    setInstanceName(std::string(name));
    for (const StoredSetting& s : settings) {
        if (s.name == "Interval") setInterval(toLong(s.value).value);
        if (s.name == "Enabled") setEnabled(toBoolean(s.value).value);
    }
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    reschedule();
}

void Timer::setInterval(std::int32_t ms) {
    interval_ = ms;
    reschedule();
}

// Starts a full new period even when the value is unchanged: at 1000 ms, a put 400 ms after the
// start moves the first tick from 1000 to 1400.
void Timer::reschedule() {
    if (timerId_) loop_->stopTimer(timerId_);
    timerId_ = 0;
    if (enabled_ && interval_ > 0) {
        loop_ = &UiLoop::current();
        timerId_ = loop_->startTimer(interval_, [this] {
            // The sink may release the page, and the page this timer.
            Ref<Timer> keep(this);
            sinks_.raise(timer::TimerEvent);
        });
    }
}

void Timer::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args, Variant* result) {
    const bool put = kind == InvokeKind::PropertyPut;
    switch (member.id) {
        case timer::Enabled:
            if (put)
                setEnabled(args.boolean(args.value()));
            else if (result)
                *result = Variant::boolean(enabled_);
            return;
        case timer::Interval:
            if (put) {
                const std::int32_t ms = args.longValue(args.value());
                // 0 passes and stops the ticks; 65535 is the longest interval accepted here, and
                // 65536 fails.
                if (ms < 0 || ms > 65535) failWith(err::InvalidCall);
                setInterval(ms);
            } else if (result) {
                *result = Variant::i4(interval_);
            }
            return;
    }
}

}  // namespace cab::fw
