/*
 * Runs a call on a table-driven component and reports its outcome as an HRESULT. invoke checks
 * member, kind and argument count, then run calls the component's invokeMember and catches the
 * DispatchError that conversions and failWith throw. While the probe is active, invoke also
 * records the call and may put an injected failure in place of running the member.
 */
#include "platform/automation/table_dispatch.h"

#include <optional>

#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/text/letter_case.h"

namespace cab {
namespace {

template <class T>
T converted(Converted<T> c) {
    // The empty description makes run return this HRESULT directly, without exception details.
    if (!c.ok()) throw DispatchError{hresultForConversion(c.error), {}};
    return std::move(c.value);
}

}  // namespace

std::int16_t Arguments::convertedInteger(const Variant& v) {
    return converted(toInteger(v));
}
std::int32_t Arguments::convertedLong(const Variant& v) {
    return converted(toLong(v));
}
bool Arguments::convertedBoolean(const Variant& v) {
    return converted(toBoolean(v));
}
double Arguments::number(const Variant& v) const {
    return converted(toDouble(v));
}
std::string Arguments::text(const Variant& v) const {
    return converted(toText(v));
}

void failWith(std::int32_t number, std::string description) {
    throw DispatchError{hresultForError(number), std::move(description)};
}

TableDispatch::TableDispatch(std::string instanceName, std::string source,
                             std::span<const MemberInfo> members)
    : instanceName_(std::move(instanceName)), source_(std::move(source)), members_(members) {}

const MemberInfo* TableDispatch::findMember(DispId id) const {
    for (const MemberInfo& m : members_)
        if (m.id == id) return &m;
    return nullptr;
}

HResult TableDispatch::idOfName(std::string_view name, DispId& id) {
    for (const MemberInfo& m : members_) {
        if (equalIgnoringAsciiCase(m.name, name)) {
            id = m.id;
            return hr::Ok;
        }
    }
    return hr::UnknownName;
}

HResult TableDispatch::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                              ExcepInfo* excep) {
    const MemberInfo* member = findMember(id);
    // An id that exists but not for this kind, such as a put on a GetOnly row, fails like an
    // unknown id.
    if (!member || !(member->kinds & kindBits(kind))) return hr::MemberNotFound;
    // A property with one index argument takes one argument on a get and two on a put, the new
    // value being the extra.
    const std::size_t expected = member->argCount + (kind == InvokeKind::PropertyPut ? 1u : 0u);
    if (args.size() != expected) return hr::BadParamCount;

    Probe& probe = Probe::instance();
    if (!probe.active()) [[likely]]
        return run(*member, kind, args, result, excep);

    // Watched: the arguments are recorded as they came, before the member may answer into them.
    std::optional<RecordSlot> slot;
    if (probe.recording()) {
        slot.emplace(instanceName_, member->name, invokeKindName(kind));
        // The wire holds the last argument first, so walking it backwards restores the natural
        // order.
        for (auto it = args.rbegin(); it != args.rend(); ++it) slot->argument(*it);
    }
    HResult outcome = hr::Ok;
    // args.back() is the first argument in natural order; for a put without index it is the new
    // value. An injected failure leaves the member unrun.
    if (auto injected =
            probe.injectedFailure(instanceName_, member->name, args.empty() ? nullptr : &args.back()))
        outcome = injectedResult(*injected);
    else
        outcome = run(*member, kind, args, result, excep);
    if (slot) {
        if (result && outcome.ok() && kind != InvokeKind::PropertyPut) slot->result(*result);
        // invokeWire uses failureOf too, so the trace shows the number its caller gets.
        if (outcome.failed()) slot->failure(failureOf(outcome, excep, member->name).number);
        slot->submit();
    }
    return outcome;
}

HResult TableDispatch::run(const MemberInfo& member, InvokeKind kind, std::span<Variant> args,
                           Variant* result, ExcepInfo* excep) {
    try {
        invokeMember(member, kind, Arguments(args, kind == InvokeKind::PropertyPut), result);
    } catch (const DispatchError& e) {
        if (!excep || e.description.empty()) return e.hr;
        // 0x800A005B, if it counts as an automation error, is stored as 91; other codes stay
        // whole.
        excep->code = carriesError(e.hr) ? (e.hr.code & 0xFFFF) : e.hr.code;
        excep->description = e.description;
        excep->source = source_;
        return hr::Exception;
    }
    return hr::Ok;
}

}  // namespace cab
