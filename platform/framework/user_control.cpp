/*
 * Implements the base of a page: it makes the children, routes their events to handlers, raises
 * the lifecycle events and keeps the page's size, colour and picture. Property writes and handle
 * reads first pass through the Probe, which can inject a failure or record the call; a failed
 * write leaves the field as it was and the host untold. A page is built by adding children,
 * connecting their handlers and then calling initialize, after which the host drives show, resize,
 * paint and terminate. Once terminated, the page refuses the first three.
 */
#include "platform/framework/user_control.h"

#include <cstdio>

#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/automation/references.h"
#include "platform/automation/variant.h"
#include "platform/os/class_registry.h"

namespace cab::fw {
namespace {

// In the place of a child that could not be made: it answers to every name, so that a call by name
// fails as one by member id does, with what the creation gave.
class MissingChild final : public Dispatch {
  public:
    MissingChild(std::string name, HResult failure) : name_(std::move(name)), failure_(failure) {}

    HResult invoke(DispId, InvokeKind, std::span<Variant>, Variant*, ExcepInfo*) override { return failure_; }
    HResult idOfName(std::string_view, DispId& id) override {
        // Any id will do, because invoke ignores it and returns the stored failure.
        id = 0;
        return hr::Ok;
    }
    [[nodiscard]] std::string typeName() const override { return name_; }

  private:
    std::string name_;
    HResult failure_;
};

}  // namespace

// host_ is declared last, so the other members are already initialized when makeHost receives the
// page.
UserControl::UserControl() : host_(makeHost(*this)) {}

UserControl::~UserControl() {
    // Each connection is undone by the route connect chose: the child's own EventSource if it has
    // one, otherwise the host. A cookie of 0 marks a child that has no connection to undo.
    for (Child& c : children_) {
        if (!c.cookie) continue;
        if (auto* source = static_cast<EventSource*>(c.object->queryInterface(IID_EventSource)))
            (void)source->unadvise(c.cookie);
        else
            host_->unadvise(c.object.get(), c.cookie);
    }
    // Drops the page's references to its children while host_ still exists; left to member
    // destruction, host_ would go first.
    children_.clear();
}

void* UserControl::queryInterface(const Guid& iid) {
    // The cast matters: HostedControl is the second base, so its address differs from that of the
    // Dispatch part, and the caller casts the returned void pointer straight back to
    // HostedControl.
    if (iid == IID_HostedControl) return static_cast<HostedControl*>(this);
    return Dispatch::queryInterface(iid);
}

// The page adds no members of its own to what every control has.
HResult UserControl::invoke(DispId, InvokeKind, std::span<Variant>, Variant*, ExcepInfo*) {
    return hr::MemberNotFound;
}
HResult UserControl::idOfName(std::string_view, DispId&) {
    return hr::UnknownName;
}

HResult UserControl::propertyCall(std::string_view member, const Variant& value) const {
    Probe& probe = Probe::instance();
    // With no active probe a write costs only this test and always succeeds.
    if (!probe.active()) return hr::Ok;
    HResult result = hr::Ok;
    if (auto injected = probe.injectedFailure("UserControl", member, &value))
        result = injectedResult(*injected);
    if (probe.recording()) {
        // A failure number of 0 in the record means the write succeeded; an injected failure is
        // recorded with its own number.
        CallRecord r{"UserControl", std::string(member),
                     "put",         {recordArg(value)},
                     std::nullopt,  result.failed() ? failureOf(result, nullptr, member).number : 0};
        probe.record(r);
    }
    return result;
}

HResult UserControl::putHeight(float twips) {
    const HResult r = propertyCall("Height", Variant::r4(twips));
    if (r.ok()) {
        height_ = twips;
        host_->changed();
    }
    return r;
}

HResult UserControl::putWidth(float twips) {
    const HResult r = propertyCall("Width", Variant::r4(twips));
    if (r.ok()) {
        width_ = twips;
        host_->changed();
    }
    return r;
}

HResult UserControl::putBackColor(std::int32_t rgb) {
    const HResult r = propertyCall("BackColor", Variant::i4(rgb));
    if (r.ok()) {
        backColor_ = rgb;
        host_->changed();
    }
    return r;
}

HResult UserControl::putPicture(Ref<Dispatch> picture) {
    // The variant is built from picture before the move below, so the probe sees the picture being
    // set.
    const HResult r = propertyCall("Picture", Variant::dispatch(picture));
    if (r.ok()) {
        setReference(picture_, std::move(picture));
        host_->changed();
    }
    return r;
}

// A read of one of the page's own handles: recorded with what it gave, and able to fail.
HResult UserControl::handleRead(std::string_view member, std::int32_t value, std::int32_t& handle) const {
    Probe& probe = Probe::instance();
    if (!probe.active()) {
        handle = value;
        return hr::Ok;
    }
    HResult result = hr::Ok;
    // An injected failure leaves the caller's handle untouched, although the host has already been
    // asked for the value.
    if (auto injected = probe.injectedFailure("UserControl", member))
        result = injectedResult(*injected);
    else
        handle = value;
    if (probe.recording()) {
        CallRecord r{"UserControl", std::string(member), "get", {}, std::nullopt, 0};
        if (result.ok())
            r.result = recordArg(Variant::i4(value));
        else
            r.failure = failureOf(result, nullptr, member).number;
        probe.record(std::move(r));
    }
    return result;
}

HResult UserControl::getHWnd(std::int32_t& handle) const {
    return handleRead("hWnd", host_->windowHandle(), handle);
}

HResult UserControl::getHDC(std::int32_t& handle) const {
    return handleRead("hDC", host_->deviceContext(), handle);
}

HResult UserControl::child(std::string_view name, Ref<Dispatch>& out) const {
    Dispatch* object = childObject(name);
    // Assigned even when the name is unknown, so a failed lookup does not leave an earlier child
    // in out.
    out = Ref<Dispatch>(object);
    return object ? hr::Ok : hr::InvalidArg;
}

HResult createOwnChild(const std::string& name, const Guid& clsid, const Rect& rect,
                       std::span<const StoredSetting> settings, std::span<const std::uint8_t> stream,
                       Ref<Dispatch>& object) {
    Ref<Dispatch> made;
    const HResult hr = os::createInstance(clsid, IID_IDispatch, made);
    if (hr.failed()) return hr;
    // Siting comes before the stream, so a control has its name, rectangle and settings by the
    // time it loads. A control without this interface is simply not sited.
    if (auto* sited = static_cast<SitedControl*>(made->queryInterface(IID_SitedControl)))
        sited->site(name, rect, settings);
    if (!stream.empty()) {
        auto* streamed = static_cast<StreamedControl*>(made->queryInterface(IID_StreamedControl));
        // Unlike siting, a stream cannot be skipped: stored state with nothing to receive it fails
        // the creation.
        if (!streamed) return hr::NoInterface;
        if (const HResult loaded = streamed->loadStream(stream); loaded.failed()) return loaded;
    }
    // The caller's object is set only on full success; on the earlier returns, made drops the
    // half-built control.
    object = std::move(made);
    return hr::Ok;
}

HResult UserControl::addChild(std::string name, std::string progId, const Rect& rect,
                              std::span<const StoredSetting> settings, std::span<const std::uint8_t> stream) {
    const auto clsid = os::ClassRegistry::instance().clsidFromProgId(progId);
    if (!clsid) return hr::ClassNotRegistered;
    Ref<Dispatch> object;
    const HResult hr = host_->createChild(name, *clsid, rect, settings, stream, object);
    if (hr.failed()) return hr;
    // Reached only when creation succeeded, so a failed child leaves the list unchanged. The name
    // is moved here, after createChild has used it, and the cookie starts at 0, not connected.
    children_.push_back(Child{std::move(name), std::move(progId), rect, std::move(object), 0});
    return hr::Ok;
}

void UserControl::addMissingChild(std::string name, std::string progId, const Rect& rect, HResult failure) {
    Ref<Dispatch> object = makeRef<MissingChild>(name, failure);
    children_.push_back(Child{std::move(name), std::move(progId), rect, std::move(object), 0});
}

HResult UserControl::connect(std::string_view childName,
                             std::vector<std::pair<DispId, EventSink::Handler>> handlers) {
    for (Child& c : children_) {
        // The first child of that name wins. Handlers are moved only after a match, and the loop
        // returns straight after, so they are never used twice.
        if (c.name != childName) continue;
        Ref<Dispatch> sink = makeRef<EventSink>(c.name, std::move(handlers));
        if (auto* source = static_cast<EventSource*>(c.object->queryInterface(IID_EventSource)))
            return source->advise(std::move(sink), c.cookie);
        return host_->advise(c.object.get(), std::move(sink), c.cookie);
    }
    return hr::InvalidArg;
}

void UserControl::onLifecycle(Lifecycle event, std::function<void()> handler) {
    // The enum value is the array index, from Initialize at 0 to Terminate at 4, so a new event
    // needs a larger lifecycle_. A second handler for the same event replaces the first.
    lifecycle_[static_cast<std::size_t>(event)] = std::move(handler);
}

void UserControl::raise(Lifecycle event, const char* name) {
    auto& handler = lifecycle_[static_cast<std::size_t>(event)];
    if (!handler) return;
    // The page's handlers contain their own failures; only a failed report can come this far.
    try {
        handler();
    } catch (const Failure& f) {
        std::fprintf(stderr, "[page] failure %d (%s) left %s\n", f.number, f.description.c_str(), name);
        if (Probe::instance().recording())
            Probe::instance().record(CallRecord{
                "Page", "UncontainedFailure", "event", {{vt::Bstr, name}}, std::nullopt, f.number});
    }
}

void UserControl::initialize() {
    raise(Lifecycle::Initialize, "Initialize");
}

HResult UserControl::show() {
    if (terminated_) return hr::Fail;
    raise(Lifecycle::Show, "Show");
    return hr::Ok;
}

HResult UserControl::resize(float widthTwips, float heightTwips) {
    if (terminated_) return hr::Fail;
    // Stored before the event so that the Resize handler reads the new size. This is the host's
    // own change, so it bypasses the probe and does not call changed().
    width_ = widthTwips;
    height_ = heightTwips;
    raise(Lifecycle::Resize, "Resize");
    return hr::Ok;
}

HResult UserControl::paint() {
    if (terminated_) return hr::Fail;
    raise(Lifecycle::Paint, "Paint");
    return hr::Ok;
}

HResult UserControl::terminate() {
    if (terminated_) return hr::Ok;
    // Set before the handler runs: a nested terminate returns Ok without raising the event again,
    // and show, resize or paint called from the handler is refused.
    terminated_ = true;
    raise(Lifecycle::Terminate, "Terminate");
    return hr::Ok;
}

}  // namespace cab::fw
