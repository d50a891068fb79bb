/*
 * Keeps the trace of platform calls and the rules that make chosen calls fail. A caller opens a
 * RecordSlot, fills in arguments and outcome, then submits it to Probe::record, which stores a
 * copy and calls the listener. injectedFailure is asked separately and tries the rules in the
 * order they were added. A mutex guards records, rules and listener, while open slots belong to
 * their thread.
 */
#include "platform/automation/probe.h"

#include "platform/automation/failure.h"
#include "platform/automation/station_link.h"

namespace cab {

std::string CallRecord::toString() const {
    std::string s;
    appendTo(s);
    return s;
}

void CallRecord::appendTo(std::string& s) const {
    s.append(component).append(".").append(member).append("(").append(kind).append(")");
    for (std::size_t i = 0; i < args.size(); ++i) {
        s += i == 0 ? " " : ", ";
        s.append(args[i].value).append(":").append(varTypeName(args[i].type));
    }
    if (result) s.append(" -> ").append(result->value).append(":").append(varTypeName(result->type));
    if (failure) s.append(" [failed ").append(std::to_string(failure)).append("]");
}

Probe Probe::probe_;
// Filled in by code at start-up, so another file's static initialiser that calls instance()
// earlier would find null.
Probe* Probe::shared_ = Probe::linked();

Probe* Probe::linked() {
    if (auto station = reinterpret_cast<StationProbeFn>(stationExport(StationProbeExport))) return station();
    return &probe_;
}

RecordedArg recordArg(const Variant& v) {
    return RecordedArg{v.type(), v.describe()};
}

void Probe::setRecording(bool on) {
    recording_ = on;
}

void Probe::record(const TraceRecord& r) {
    std::shared_ptr<const std::function<void(const TraceRecord&)>> listener;
    {
        std::lock_guard lock(mutex_);
        if (records_.size() < keptRecords_) records_.push_back(r);
        // The copied pointer keeps the listener alive after unlocking, so it can be replaced
        // meanwhile and may itself call the probe without deadlock.
        listener = listener_;
    }
    if (listener) (*listener)(r);
}

void Probe::setKeptRecords(std::size_t most) {
    std::lock_guard lock(mutex_);
    keptRecords_ = most;
    // Cuts from the end, so the oldest records stay.
    if (records_.size() > most) records_.resize(most);
}

std::size_t Probe::keptRecords() const {
    std::lock_guard lock(mutex_);
    return keptRecords_;
}

namespace {
std::vector<CallRecord> callsOf(const std::vector<TraceRecord>& records) {
    std::vector<CallRecord> calls;
    for (const TraceRecord& r : records)
        if (const auto* call = std::get_if<CallRecord>(&r)) calls.push_back(*call);
    return calls;
}
}  // namespace

std::vector<CallRecord> Probe::records() const {
    std::lock_guard lock(mutex_);
    return callsOf(records_);
}

std::vector<TraceRecord> Probe::allRecords() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<CallRecord> Probe::takeRecords() {
    std::lock_guard lock(mutex_);
    // Empties the whole list: records of other kinds are dropped, not returned.
    return callsOf(std::exchange(records_, {}));
}

void Probe::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void Probe::setListener(std::function<void(const TraceRecord&)> listener) {
    // An empty function is stored as null, which record() tests before calling.
    auto shared = listener
                      ? std::make_shared<const std::function<void(const TraceRecord&)>>(std::move(listener))
                      : nullptr;
    std::lock_guard lock(mutex_);
    listener_ = std::move(shared);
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
                                                   const Variant* firstArgument) {
    if (!armed_) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (FaultRule& rule : rules_) {
        // A used-up rule stays in the list, and a later rule for the same call can then match.
        if (rule.times == 0) continue;
        const std::string_view call(rule.call);
        // The length test comes first and keeps the index in range: for ErrorLog and Add the rule
        // must be 12 characters long with the dot at index 8.
        if (call.size() != component.size() + 1 + member.size() || !call.starts_with(component) ||
            call[component.size()] != '.' || !call.ends_with(member))
            continue;
        if (rule.firstArg) {
            if (!firstArgument) continue;
            // Text is compared bare, since describe() would put it in quotes.
            const std::string value =
                firstArgument->baseType() == vt::Bstr ? firstArgument->text() : firstArgument->describe();
            if (value != *rule.firstArg) continue;
        }
        // With times at 2, two calls fail and the third passes; a negative count is never lowered.
        if (rule.times > 0) --rule.times;
        return rule.number;
    }
    return std::nullopt;
}

void Probe::reset() {
    std::lock_guard lock(mutex_);
    recording_ = false;
    armed_ = false;
    keptRecords_ = DefaultKeptRecords;
    records_.clear();
    rules_.clear();
    listener_ = nullptr;
}

namespace {

// The records being made on this thread, innermost last; each kept for reuse by the next call at its
// depth, so their strings keep their storage. Each is a trace record already, handed on as it is.
struct Slots {
    // Held by pointer because open slots keep references that must survive the vector's growth.
    std::vector<std::unique_ptr<TraceRecord>> records;
    std::size_t depth = 0;
};

Slots& slots() {
    thread_local Slots s;
    return s;
}

TraceRecord& openSlot() {
    Slots& s = slots();
    if (s.depth == s.records.size()) s.records.push_back(std::make_unique<TraceRecord>(CallRecord{}));
    return *s.records[s.depth++];
}

}  // namespace

RecordSlot::RecordSlot(std::string_view component, std::string_view member, std::string_view kind)
    : slot_(openSlot()), record_(std::get<CallRecord>(slot_)) {
    // The slot may still carry an earlier call, so each field is set anew; assign() reuses the
    // strings' storage.
    record_.component.assign(component);
    record_.member.assign(member);
    record_.kind.assign(kind);
    record_.result.reset();
    record_.failure = 0;
    record_.args.clear();
}

RecordSlot::~RecordSlot() {
    // Slots must close innermost first, on the thread that opened them, or a record still in use
    // would be handed out again.
    --slots().depth;
}

RecordedArg& RecordSlot::nextArgument(VarType type) {
    RecordedArg& a = record_.args.emplace_back();
    a.type = type;
    return a;
}

void RecordSlot::argument(const Variant& v) {
    v.describeTo(nextArgument(v.type()).value);
}

void RecordSlot::textArgument(std::string_view text) {
    std::string& value = nextArgument(vt::Bstr).value;
    value = '"';
    value += text;
    value += '"';
}

void RecordSlot::result(const Variant& v) {
    record_.result.emplace(RecordedArg{v.type(), {}});
    v.describeTo(record_.result->value);
}

HResult injectedResult(std::int32_t number) {
    // For instance, -2147467259 is 0x80004005 and passes unchanged.
    return number < 0 ? HResult{number} : hresultForError(number);
}

}  // namespace cab
