#pragma once

#include <cstdint>
#include <functional>

#include "host/activity_log.h"
#include "host/ui_bridge.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"

namespace cab::host {

enum class HeaderEvent { EventsPresent, EventsGone, HighAlarm };

// The operator's hands on the page's children, from the browser: the keys are pressed through the
// key bar (a switched-off key does nothing, and the events log says so), the header's and the alarm
// strip's events are raised as the children raise them. Each says in `events` what it did and calls
// `changed` before the page runs. A child the page lacks (null) gets 409.
class OperatorInput {
  public:
    OperatorInput(ActivityLog& events, std::function<void()> changed)
        : events_(events), changed_(std::move(changed)) {}

    Reply pressKey(ctl::Footer* footer, int key);
    Reply raiseHeader(ctl::Header* header, HeaderEvent event, std::int16_t alarm, std::int16_t machine);
    Reply raiseEndOfTestMode(ctl::AlarmInfo* alarmInfo);

  private:
    void note(const std::string& what);

    ActivityLog& events_;
    std::function<void()> changed_;
};

}  // namespace cab::host
