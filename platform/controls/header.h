#pragma once

#include <cstdint>
#include <functional>

#include "platform/controls/header_ids.h"
#include "platform/controls/hosted_control.h"

namespace cab::ctl {

// Our page header: shows whether alarm events are present, the highest alarm and the alarm test
// indication, and tells its page when events appear or vanish and which alarm is the highest.
class Header final : public HostedChild {
  public:
    Header();
    [[nodiscard]] std::string typeName() const override { return "Header"; }

    [[nodiscard]] bool testIndication() const { return testIndication_; }
    [[nodiscard]] bool eventsPresent() const { return eventsPresent_; }
    [[nodiscard]] std::int16_t highAlarm() const { return highAlarm_; }
    [[nodiscard]] std::int16_t highAlarmMachine() const { return highMachine_; }

    void raiseEventsPresent();
    void raiseEventsGone();
    void raiseHighAlarm(std::int16_t alarm, std::int16_t machine);

    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;

    bool testIndication_ = false;
    bool eventsPresent_ = false;
    std::int16_t highAlarm_ = 0;
    std::int16_t highMachine_ = 0;
    std::function<void()> changed_;
};

void registerHeader();

}  // namespace cab::ctl
