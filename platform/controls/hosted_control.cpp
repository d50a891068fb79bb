/*
 * Gives the placed controls their common behaviour: interface lookup, siting, stored font
 * settings, the place and font members, and the recording of event callbacks. Derived controls
 * offer each member call to invokePlacement first and handle it themselves when that returns
 * false. Siting sends every stored setting through the virtual restore, where an override calls
 * this base version to keep the font settings working.
 */
#include "platform/controls/hosted_control.h"

#include "platform/automation/conversion.h"
#include "platform/automation/failure.h"
#include "platform/automation/probe.h"

namespace cab::ctl {

HostedChild::HostedChild(const std::string& typeName, std::span<const MemberInfo> members)
    : TableDispatch(typeName, typeName, members), font_(makeRef<Font>("MS Sans Serif", 8.25, false)) {}

void* HostedChild::queryInterface(const Guid& iid) {
    if (iid == fw::IID_EventSource) return static_cast<fw::EventSource*>(this);
    if (iid == fw::IID_SitedControl) return static_cast<fw::SitedControl*>(this);
    return TableDispatch::queryInterface(iid);
}

void HostedChild::site(std::string_view name, const fw::Rect& rect,
                       std::span<const fw::StoredSetting> settings) {
    setInstanceName(std::string(name));
    rect_ = rect;
    // The settings are also kept whole, including those that no restore recognises.
    settings_.assign(settings.begin(), settings.end());
    for (const fw::StoredSetting& s : settings) restore(s);
}

void HostedChild::recordCallback(std::string_view event, std::span<const Variant> args) const {
    Probe& probe = Probe::instance();
    // Leaves before any argument is copied, so events cost little while nothing is recording.
    if (!probe.recording()) return;
    CallbackRecord r{instanceName(), std::string(event), {}};
    for (const Variant& a : args) r.args.push_back(recordArg(a));
    probe.record(std::move(r));
}

void HostedChild::restore(const fw::StoredSetting& s) {
    if (s.name == "FontName") font_->name = toText(s.value).value;
    if (s.name == "FontSize") font_->size = toDouble(s.value).value;
    if (s.name == "FontBold") font_->bold = toBoolean(s.value).value;
    if (s.name == "FontCharset") font_->charset = toInteger(s.value).value;
}

bool HostedChild::invokePlacement(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                                  Variant* result) {
    float* field = nullptr;
    switch (member.id) {
        // The table lists Font as get-only, so the kind is not looked at. The caller receives the
        // live font object, and what it changes there changes this control.
        case FontId:
            *result = Variant::dispatch(Ref<Dispatch>(font_.get()));
            return true;
        case LeftId:
            field = &rect_.left;
            break;
        case TopId:
            field = &rect_.top;
            break;
        case WidthId:
            field = &rect_.width;
            break;
        case HeightId:
            field = &rect_.height;
            break;
        default:
            return false;
    }
    if (kind == InvokeKind::PropertyPut) {
        const double v = args.number(args.value());
        // Left and top may be negative, which places the control partly or wholly off the page;
        // width and height may be 0 but not less.
        if ((member.id == WidthId || member.id == HeightId) && v < 0) failWith(err::InvalidCall);
        *field = static_cast<float>(v);
    } else {
        *result = Variant::r4(*field);
    }
    return true;
}

}  // namespace cab::ctl
