/*
 * Carries out late-bound calls and turns failed results into thrown Failure objects. Late-bound
 * calls go through invokeWire, which hands failureOf the exception details the callee filled in.
 * Early-bound failures come through raiseFailure, which has no such details and takes the thread's
 * error info instead. Callers that work by name get the id from memberId first.
 */
#include "platform/automation/late_binding.h"

#include <array>
#include <new>
#include <string>

#include "platform/automation/error_info.h"

namespace cab {
namespace {

Failure numbered(std::int32_t number, std::string description, std::string source) {
    if (description.empty()) description = std::string(automationErrorText(number));
    return Failure{number, std::move(description), std::move(source)};
}

}  // namespace

Failure failureOf(HResult hr, const ExcepInfo* excep, std::string_view member) {
    std::string source(member);
    if (hr == hr::Exception && excep) {
        std::string src = excep->source.empty() ? source : excep->source;
        // A positive code is already an automation number and is kept as it is.
        if (excep->code > 0) return numbered(excep->code, excep->description, std::move(src));
        HResult inner{excep->code};
        // The number sits in the low 16 bits: 0x800A01B6, if it counts as an automation error,
        // gives 0x01B6, which is 438.
        if (carriesError(inner)) return numbered(inner.code & 0xFFFF, excep->description, std::move(src));
        // A zero code says nothing about the cause, so the failure is built from hr instead.
        return Failure::fromHresult(inner.code ? inner : hr, excep->description, std::move(src));
    }
    if (carriesError(hr)) return numbered(hr.code & 0xFFFF, {}, std::move(source));
    if (hr == hr::MemberNotFound || hr == hr::UnknownName)
        return numbered(err::MemberNotSupported, {}, source);
    if (hr == hr::TypeMismatch) return numbered(err::TypeMismatch, {}, source);
    if (hr == hr::Overflow) return numbered(err::Overflow, {}, source);
    if (hr == hr::BadIndex) return numbered(err::SubscriptOutOfRange, {}, source);
    if (hr == hr::BadParamCount) return numbered(err::WrongArgumentCount, {}, source);
    return Failure::fromHresult(hr, {}, std::move(source));
}

void raiseFailure(HResult hr, std::string_view member) {
    Failure f = failureOf(hr, nullptr, member);
    // Only the texts are taken over; the number still comes from hr.
    if (auto info = takeErrorInfo()) {
        if (!info->description.empty()) f.description = std::move(info->description);
        if (!info->source.empty()) f.source = std::move(info->source);
    }
    throw f;
}

Variant invokeWire(Dispatch* object, DispId id, InvokeKind kind, std::string_view member,
                   std::span<Variant> wire) {
    if (!object) throw Failure::automation(err::ObjectNotSet);
    // One per thread and reused: a fresh one per call costs the status poll a fifth of its time. A
    // nested call (an event raised inside this one) is over before the callee fills it in. This
    // library is loaded with the program, so its thread storage is reached directly.
    __attribute__((tls_model("initial-exec"))) static thread_local ExcepInfo excep;
    // Left uncleared, a callee that fails without filling these would report the previous call's
    // error.
    excep.code = 0;
    excep.description.clear();
    excep.source.clear();
    Variant result;
    const HResult hr =
        object->invoke(id, kind, wire, kind == InvokeKind::PropertyPut ? nullptr : &result, &excep);
    if (hr.failed()) throw failureOf(hr, &excep, member);
    return result;
}

DispId memberId(Dispatch* object, std::string_view name) {
    if (!object) throw Failure::automation(err::ObjectNotSet);
    DispId id = 0;
    // Any failure of the lookup ends as 438, not just an unknown name.
    if (object->idOfName(name, id).failed())
        throw Failure::automation(err::MemberNotSupported, std::string(name));
    return id;
}

}  // namespace cab
