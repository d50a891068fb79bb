#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/alarm_info_ids.h"
#include "platform/controls/alarm_info_stream.h"
#include "platform/controls/alarm_strip_layout.h"
#include "platform/controls/hosted_control.h"

namespace cab::ctl {

// One line of the alarm strip.
struct AlarmLine {
    std::string text;
    std::string symbol;     // file name of its symbol picture, as the page loads it
    Ref<Dispatch> picture;  // what the page handed back for the symbol
};

// Our alarm-information strip: lists the active alarms with their symbols, which it asks the page
// for; in test mode it steps through its alarms one by one and says when the test has run out. It
// fits itself into the page it draws on: the page places it by its design position only, so the
// strip scales that place, its lines and its symbols with the page's window (alarm_strip_layout.h).
class AlarmInfo final : public HostedChild, public fw::StreamedControl {
  public:
    AlarmInfo();
    [[nodiscard]] std::string typeName() const override { return "VWAlarmInfo"; }
    void* queryInterface(const Guid& iid) override;
    // Its lines, colours and flags (README.md, "The children's stored streams").
    HResult loadStream(std::span<const std::uint8_t> stream) override;
    [[nodiscard]] const AlarmInfoState& design() const { return design_; }

    // The host's alarm list; once started, new symbols are asked of the page at once.
    void setAlarms(std::vector<AlarmLine> alarms);
    [[nodiscard]] const std::vector<AlarmLine>& alarms() const { return alarms_; }

    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool testMode() const { return testMode_; }
    [[nodiscard]] int testStep() const { return testStep_; }
    [[nodiscard]] int drawCount() const { return draws_; }
    [[nodiscard]] std::int32_t lastDeviceContext() const { return lastHdc_; }
    [[nodiscard]] std::int32_t parentWindow() const { return parentWindow_; }
    [[nodiscard]] const std::string& parentName() const { return parentName_; }
    // Where it draws now, in twips of its page.
    [[nodiscard]] const StripLayout& layout() const { return layout_; }

    // Raise the events as the strip does on its own (a scenario may also ask for them).
    void raiseGetParentInfo();
    Ref<Dispatch> raiseGetAlarmSymbol(const std::string& symbol);
    void raiseEndOfTestMode();

    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
    void fetchSymbols();
    void layOut();
    void changed() const {
        if (changed_) changed_();
    }

    AlarmInfoState design_;
    std::vector<AlarmLine> alarms_;
    bool started_ = false;
    bool testMode_ = false;
    int testStep_ = 0;
    int draws_ = 0;
    std::int32_t lastHdc_ = 0;
    std::int32_t parentWindow_ = 0;
    std::string parentName_;
    StripLayout layout_;
    std::function<void()> changed_;
};

void registerAlarmInfo();

}  // namespace cab::ctl
