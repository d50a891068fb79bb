#include "platform/automation/table_dispatch.h"

#include <vector>

#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/text/letter_case.h"

namespace cab {
namespace {

template <class T>
T converted(Converted<T> c) {
    if (!c.ok()) throw DispatchError{hresultForConversion(c.error), {}};
    return std::move(c.value);
}

}  // namespace

std::int16_t Arguments::integer(const Variant& v) const {
    return converted(toInteger(v));
}
std::int32_t Arguments::longValue(const Variant& v) const {
    return converted(toLong(v));
}
bool Arguments::boolean(const Variant& v) const {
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
    if (!member || !(member->kinds & kindBits(kind))) return hr::MemberNotFound;
    const std::size_t expected = member->argCount + (kind == InvokeKind::PropertyPut ? 1u : 0u);
    if (args.size() != expected) return hr::BadParamCount;

    Probe& probe = Probe::instance();
    const bool watched = probe.active();
    std::vector<Variant> natural;
    if (watched) natural.assign(args.rbegin(), args.rend());

    HResult outcome = hr::Ok;
    std::optional<std::int32_t> injected;
    if (watched) injected = probe.injectedFailure(instanceName_, member->name, natural);
    if (injected) {
        outcome = injectedResult(*injected);
    } else {
        try {
            invokeMember(*member, kind, Arguments(args, kind == InvokeKind::PropertyPut), result);
        } catch (const DispatchError& e) {
            outcome = e.hr;
            if (excep && !e.description.empty()) {
                outcome = hr::Exception;
                excep->code = carriesError(e.hr) ? (e.hr.code & 0xFFFF) : e.hr.code;
                excep->description = e.description;
                excep->source = source_;
            }
        }
    }

    if (watched && probe.recording()) {
        CallRecord r;
        r.component = instanceName_;
        r.member = std::string(member->name);
        r.kind = std::string(invokeKindName(kind));
        for (const Variant& a : natural) r.args.push_back(recordArg(a));
        if (result && outcome.ok() && kind != InvokeKind::PropertyPut) r.result = recordArg(*result);
        if (outcome.failed()) r.failure = failureOf(outcome, excep, member->name).number;
        probe.record(std::move(r));
    }
    return outcome;
}

}  // namespace cab
