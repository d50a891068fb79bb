#include "platform/automation/probe.h"

#include "platform/automation/failure.h"
#include "platform/automation/station_link.h"

namespace cab {

std::string CallRecord::toString() const {
    std::string s = component + "." + member + "(" + kind + ")";
    for (std::size_t i = 0; i < args.size(); ++i) {
        s += i == 0 ? " " : ", ";
        s += args[i].value + ":" + varTypeName(args[i].type);
    }
    if (result) s += " -> " + result->value + ":" + varTypeName(result->type);
    if (failure) s += " [failed " + std::to_string(failure) + "]";
    return s;
}

Probe& Probe::ownInstance() {
    static Probe probe;
    return probe;
}

Probe& Probe::instance() {
    static Probe* const shared = [] {
        if (auto station = reinterpret_cast<StationProbeFn>(stationExport(StationProbeExport)))
            return station();
        return &ownInstance();
    }();
    return *shared;
}

RecordedArg recordArg(const Variant& v) {
    return RecordedArg{v.type(), v.describe()};
}

void Probe::setRecording(bool on) {
    recording_ = on;
}

void Probe::record(CallRecord r) {
    std::function<void(const CallRecord&)> listener;
    {
        std::lock_guard lock(mutex_);
        records_.push_back(r);
        listener = listener_;
    }
    if (listener) listener(r);
}

std::vector<CallRecord> Probe::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<CallRecord> Probe::takeRecords() {
    std::lock_guard lock(mutex_);
    return std::exchange(records_, {});
}

void Probe::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void Probe::setListener(std::function<void(const CallRecord&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void Probe::failCall(FaultRule rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
    armed_ = true;
}

void Probe::clearFaults() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    armed_ = false;
}

std::optional<std::int32_t> Probe::injectedFailure(std::string_view component, std::string_view member,
                                                   std::span<const Variant> naturalArgs) {
    if (!armed_) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (FaultRule& rule : rules_) {
        if (rule.times == 0) continue;
        const std::string_view call(rule.call);
        if (call.size() != component.size() + 1 + member.size() || !call.starts_with(component) ||
            call[component.size()] != '.' || !call.ends_with(member))
            continue;
        if (rule.firstArg) {
            if (naturalArgs.empty()) continue;
            const Variant& first = naturalArgs.front();
            const std::string value = first.baseType() == vt::Bstr ? first.text() : first.describe();
            if (value != *rule.firstArg) continue;
        }
        if (rule.times > 0) --rule.times;
        return rule.number;
    }
    return std::nullopt;
}

void Probe::reset() {
    std::lock_guard lock(mutex_);
    recording_ = false;
    armed_ = false;
    records_.clear();
    rules_.clear();
    listener_ = nullptr;
}

HResult injectedResult(std::int32_t number) {
    return number < 0 ? HResult{number} : hresultForError(number);
}

}  // namespace cab
