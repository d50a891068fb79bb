#pragma once

#include <cstdint>
#include <functional>

#include "platform/controls/hosted_control.h"

namespace cab::ctl {

inline const Guid CLSID_Header = Guid::of("{47B36780-EFFE-4036-906A-FB925BA0E177}");
inline constexpr const char* ProgId_Header = "TarvoHeader.Header";

// Our page header: shows whether alarm events are present, the highest alarm and the alarm test
// indication, and tells its page when events appear or vanish and which alarm is the highest.
class Header final : public HostedChild {
  public:
    static constexpr DispId TestAnzeige = 0x68030000;
    static constexpr DispId EreignisVorhandenEvent = 9;
    static constexpr DispId EreignisNichtVorhandenEvent = 10;
    static constexpr DispId HighalarmEvent = 11;
    static constexpr int EventCount = 14;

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
    void invokeMember(const MemberInfo& member, InvokeKind kind, Arguments args, Variant* result) override;

    bool testIndication_ = false;
    bool eventsPresent_ = false;
    std::int16_t highAlarm_ = 0;
    std::int16_t highMachine_ = 0;
    std::function<void()> changed_;
};

void registerHeader();

}  // namespace cab::ctl
