/*
 * Runs the alarm strip: its stored design, alarm list, page window and test state feed layOut,
 * which recomputes the cells to draw. Code that changes one of these inputs must lay out again,
 * and setAlarms and most of the members then notify the change listener. Events run the page's own
 * code in the middle of a method, so state may have changed when they return.
 */
#include "platform/controls/alarm_info.h"

#include "platform/framework/window_size.h"
#include "platform/os/class_registry.h"

namespace cab::ctl {
namespace {
constexpr MemberInfo members[] = {
    {alarminfo::TestMode, "TestMode", GetPut, 0},
    {alarminfo::Start, "Start", MethodOnly, 0},
    {alarminfo::Draw, "Draw", MethodOnly, 1},
    {alarminfo::NextTestStep, "NextTestStep", MethodOnly, 0},
    CAB_PLACED_CONTROL_MEMBERS,
};
}

AlarmInfo::AlarmInfo() : HostedChild("VWAlarmInfo", members) {}

void* AlarmInfo::queryInterface(const Guid& iid) {
    // The cast matters: StreamedControl is a second base with its own address, and a void pointer
    // cannot be adjusted later.
    if (iid == fw::IID_StreamedControl) return static_cast<fw::StreamedControl*>(this);
    return HostedChild::queryInterface(iid);
}

HResult AlarmInfo::loadStream(std::span<const std::uint8_t> stream) {
    std::string error;
    // Parsed before anything is stored, so a refused stream leaves the previous design and layout
    // in force.
    const auto state = readAlarmInfoStream(stream, error);
    if (!state) return hr::InvalidArg;
    stream_.assign(stream.begin(), stream.end());
    design_ = *state;
    layOut();
    return hr::Ok;
}

void AlarmInfo::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                             Variant* result) {
    if (invokePlacement(member, kind, args, result)) return;
    switch (member.id) {
        case alarminfo::TestMode:
            if (kind == InvokeKind::PropertyGet) return void(*result = Variant::boolean(testMode_));
            testMode_ = args.boolean(args.value());
            // Step 1 is the first alarm and 0 means no test. Setting TestMode to true again
            // restarts at 1.
            testStep_ = testMode_ ? 1 : 0;
            layOut();
            changed();
            return;
        case alarminfo::Start:
            started_ = true;
            // Comes before layOut, which sizes the strip by the window the page gives here.
            raiseGetParentInfo();
            fetchSymbols();
            layOut();
            changed();
            return;
        case alarminfo::Draw:
            lastHdc_ = args.longValue(args.index(0));
            ++draws_;
            // The page may have been resized since: the strip draws where it now fits.
            layOut();
            return;
        case alarminfo::NextTestStep:
            if (!testMode_) return;
            // With three alarms, the calls that reach steps 2 and 3 raise nothing, and the one
            // that reaches 4 raises EndOfTestMode. Test mode stays on until the page turns it off.
            ++testStep_;
            layOut();
            changed();
            // A test that has shown every alarm of the strip is over; the strip says so. An empty
            // strip has nothing to run out of and leaves the end to the page.
            if (!alarms_.empty() && testStep_ > static_cast<int>(alarms_.size())) raiseEndOfTestMode();
            return;
    }
}

void AlarmInfo::setAlarms(std::vector<AlarmLine> alarms) {
    alarms_ = std::move(alarms);
    if (started_) fetchSymbols();
    layOut();
    changed();
}

void AlarmInfo::layOut() {
    StripInput in;
    in.design = rect_;
    in.state = design_;
    in.designFontPoints = font_->size;
    // Without a window the page size stays unset, and the layout falls back to the design page.
    if (parentWindow_ != 0) in.page = fw::windowSize(parentWindow_);
    in.alarms = static_cast<int>(alarms_.size());
    in.testMode = testMode_;
    in.testStep = testStep_;
    layout_ = layOutStrip(in);
}

void AlarmInfo::fetchSymbols() {
    for (std::size_t i = 0; i < alarms_.size(); ++i) {
        // Lines that have a picture or name no symbol are skipped, so a repeated fetch asks only
        // for what is still lacking.
        if (alarms_[i].picture || alarms_[i].symbol.empty()) continue;
        Ref<Dispatch> picture = raiseGetAlarmSymbol(alarms_[i].symbol);
        // The page may replace the alarm list while it answers, so the index is checked again.
        if (i < alarms_.size()) alarms_[i].picture = std::move(picture);
    }
}

void AlarmInfo::raiseGetParentInfo() {
    // Keeps the strip alive if the page drops its last reference during the event.
    Ref<AlarmInfo> keep(this);
    // The page writes into locals that start with the current values, so an event it leaves
    // unanswered changes nothing.
    std::int32_t window = parentWindow_;
    std::string name = parentName_;
    raiseCallback(alarminfo::GetParentInfo, "GetParentInfo",
                  {Variant::refI4(&window), Variant::refText(&name)});
    parentWindow_ = window;
    parentName_ = name;
}

Ref<Dispatch> AlarmInfo::raiseGetAlarmSymbol(const std::string& symbol) {
    Ref<AlarmInfo> keep(this);
    Ref<Dispatch> picture;
    raiseCallback(alarminfo::GetAlarmSymbol, "GetAlarmSymbol",
                  {Variant::text(symbol), Variant::refDispatch(&picture)});
    return picture;
}

void AlarmInfo::raiseEndOfTestMode() {
    Ref<AlarmInfo> keep(this);
    events_.raise(alarminfo::EndOfTestMode);
}

void registerAlarmInfo() {
    os::ClassRegistry::instance().registerFactory(
        CLSID_AlarmInfo, ProgId_AlarmInfo, os::factoryOf<AlarmInfo>([] { return makeRef<AlarmInfo>(); }));
}

}  // namespace cab::ctl
