/*
 * Holds the alarm state a page header shows and passes changes on. Each raise method first stores
 * the new state, then calls the change listener and only then the page's sinks, so a handler that
 * queries the header sees the new values.
 */
#include "platform/controls/header.h"

#include "platform/os/class_registry.h"

namespace cab::ctl {
namespace {
constexpr MemberInfo members[] = {
    {header::TestAnzeige, "TestAnzeige", GetPut, 0},
    CAB_PLACED_CONTROL_MEMBERS,
};
}

Header::Header() : HostedChild("Header", members) {}

void Header::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args, Variant* result) {
    if (invokePlacement(member, kind, args, result)) return;
    // The table has just one member besides the placement ones, so the id is not tested; a second
    // one would need a switch here.
    if (kind == InvokeKind::PropertyGet) return void(*result = Variant::boolean(testIndication_));
    testIndication_ = args.boolean(args.value());
    if (changed_) changed_();
}

void Header::raiseEventsPresent() {
    // Holds the header alive if the listener or a sink drops the last outside reference.
    Ref<Header> keep(this);
    eventsPresent_ = true;
    if (changed_) changed_();
    events_.raise(header::EreignisVorhanden);
}

void Header::raiseEventsGone() {
    Ref<Header> keep(this);
    eventsPresent_ = false;
    if (changed_) changed_();
    events_.raise(header::EreignisNichtVorhanden);
}

void Header::raiseHighAlarm(std::int16_t alarm, std::int16_t machine) {
    Ref<Header> keep(this);
    highAlarm_ = alarm;
    highMachine_ = machine;
    if (changed_) changed_();
    // Sinks may overwrite both parameters through these references; the stored members keep the
    // values passed in.
    raiseCallback(header::Highalarm, "Highalarm", {Variant::refI2(&alarm), Variant::refI2(&machine)});
}

void registerHeader() {
    os::ClassRegistry::instance().registerFactory(CLSID_Header, ProgId_Header,
                                                  os::factoryOf<Header>([] { return makeRef<Header>(); }));
}

}  // namespace cab::ctl
