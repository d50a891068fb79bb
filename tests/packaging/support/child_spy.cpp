/*
 * Puts a recording wrapper round each child control the page creates, so tests can see what the
 * page handed over. ChildSpies registers its own factories in the process-wide class registry;
 * each makes the real control, wraps it in a ChildSpy and keeps the spy in created. The spy notes
 * the sink, place, settings and stream, then passes the call on, so the real control still does
 * its work. The factories point back to the ChildSpies object, which must therefore exist before
 * the page is built; its destructor registers plain factories again.
 */
#include "tests/packaging/support/child_spy.h"

#include <functional>
#include <stdexcept>

#include "platform/controls/alarm_info.h"
#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/framework/timer.h"
#include "platform/os/class_registry.h"

namespace cab::test {

// The child's answer serves only as yes or no; handing out its pointer would let the page go round
// the spy. Each cast picks the matching base, because the bases lie at different addresses and the
// caller gets a bare void pointer.
void* ChildSpy::queryInterface(const Guid& iid) {
    // The spy offers what the child offers, no more.
    if (iid == fw::IID_EventSource)
        return child_->queryInterface(iid) ? static_cast<fw::EventSource*>(this) : nullptr;
    if (iid == fw::IID_SitedControl)
        return child_->queryInterface(iid) ? static_cast<fw::SitedControl*>(this) : nullptr;
    if (iid == fw::IID_StreamedControl)
        return child_->queryInterface(iid) ? static_cast<fw::StreamedControl*>(this) : nullptr;
    return Dispatch::queryInterface(iid);
}

// The sink is copied before s is moved on to the child, as s must not be relied on afterwards.
// Tests raise events through this copy.
HResult ChildSpy::advise(Ref<Dispatch> s, std::uint32_t& cookie) {
    sink = s;
    return static_cast<fw::EventSource*>(child_->queryInterface(fw::IID_EventSource))
        ->advise(std::move(s), cookie);
}

HResult ChildSpy::unadvise(std::uint32_t cookie) {
    sink = nullptr;
    return static_cast<fw::EventSource*>(child_->queryInterface(fw::IID_EventSource))->unadvise(cookie);
}

// The settings are copied, since a span does not own its elements. Recording comes before
// forwarding, so the record is complete during calls the child makes while it is being sited.
void ChildSpy::site(std::string_view name, const fw::Rect& r, std::span<const fw::StoredSetting> s) {
    sitedName = std::string(name);
    rect = r;
    settings.assign(s.begin(), s.end());
    sited = true;
    static_cast<fw::SitedControl*>(child_->queryInterface(fw::IID_SitedControl))->site(name, r, s);
}

HResult ChildSpy::loadStream(std::span<const std::uint8_t> s) {
    stream.assign(s.begin(), s.end());
    streamed = true;
    return static_cast<fw::StreamedControl*>(child_->queryInterface(fw::IID_StreamedControl))->loadStream(s);
}

namespace {
struct SpiedClass {
    Guid clsid;
    const char* progId;
    std::function<Ref<Dispatch>()> make;
};

// One list for both the constructor and the destructor, so that each class that is replaced is
// also put back.
std::vector<SpiedClass> spiedClasses() {
    return {
        {ctl::CLSID_Footer, ctl::ProgId_Footer, [] { return Ref<Dispatch>(makeRef<ctl::Footer>()); }},
        {ctl::CLSID_Header, ctl::ProgId_Header, [] { return Ref<Dispatch>(makeRef<ctl::Header>()); }},
        {fw::CLSID_Timer, fw::ProgId_Timer, [] { return Ref<Dispatch>(makeRef<fw::Timer>()); }},
        {ctl::CLSID_Caption, ctl::ProgId_Caption, [] { return Ref<Dispatch>(makeRef<ctl::Caption>()); }},
        {ctl::CLSID_AlarmInfo, ctl::ProgId_AlarmInfo,
         [] { return Ref<Dispatch>(makeRef<ctl::AlarmInfo>()); }},
    };
}
}  // namespace

ChildSpies::ChildSpies() {
    for (const SpiedClass& c : spiedClasses()) {
        // The lambda takes its own copy of make, because the list that c refers to is gone after
        // the loop.
        os::ClassRegistry::instance().registerFactory(c.clsid, c.progId,
                                                      [this, make = c.make](const Guid& iid, void** out) {
                                                          auto spy = makeRef<ChildSpy>(make());
                                                          void* p = spy->queryInterface(iid);
                                                          if (!p) return hr::NoInterface;
                                                          // This reference belongs to the caller, who receives
                                                          // a bare pointer. The one in created is separate and
                                                          // keeps the spy readable after the page has dropped
                                                          // it.
                                                          spy->addRef();
                                                          created.push_back(spy);
                                                          *out = p;
                                                          return hr::Ok;
                                                      });
    }
}

ChildSpies::~ChildSpies() {
    // Back to the children as they are.
    for (const SpiedClass& c : spiedClasses()) {
        os::ClassRegistry::instance().registerFactory(c.clsid, c.progId,
                                                      [make = c.make](const Guid& iid, void** out) {
                                                          Ref<Dispatch> child = make();
                                                          void* p = child->queryInterface(iid);
                                                          if (!p) return hr::NoInterface;
                                                          // Without it the child would be destroyed with the
                                                          // local Ref on return, and the caller would hold a
                                                          // dead pointer.
                                                          child->addRef();
                                                          *out = p;
                                                          return hr::Ok;
                                                      });
    }
}

// Searches by the name given at siting, so a child is found only once the page has sited it. An
// unknown name throws instead of returning null, which ends the test with the name in the message.
ChildSpy& ChildSpies::operator[](std::string_view name) const {
    for (const auto& spy : created)
        if (spy->sitedName == name) return *spy;
    throw std::logic_error("no child " + std::string(name));
}

}  // namespace cab::test
