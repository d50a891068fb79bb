/*
 * Stands in for the HMI runtime behind two automation objects, one for process variables and one
 * for screens, alarm statistics and project paths. The objects hold no state: each call works on
 * the store that activeStore points to, which registerClasses() sets and the destructor of that
 * runtime clears. The host works on the same store through SimulatedRuntime, so it sees the page's
 * writes and screen requests, and the page sees the values and alarm counts the host sets. Calls
 * of the page pass through the probe, which can replace them with a failure or record them.
 */
#include "platform/runtime/simulated_runtime.h"

#include <algorithm>
#include <system_error>

#include "platform/automation/conversion.h"
#include "platform/automation/error_info.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/automation/table_dispatch.h"
#include "platform/os/class_registry.h"
#include "platform/os/system_services.h"
#include "platform/os/utf8_path.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "platform/text/letter_case.h"

namespace cab::rt {

struct SimulatedRuntime::Store {
    // The transparent comparison lets a lookup take a string_view without building a string. Names
    // must match exactly, letter case included.
    std::map<std::string, Variant, std::less<>> variables;
    std::vector<VariableWrite> writes;
    std::vector<std::int16_t> screens;
    std::map<std::pair<std::int16_t, std::int16_t>, AlarmCounts> alarms;
    // Asked before `alarms`, which serves as the fallback when this is empty or has no answer.
    std::function<std::optional<AlarmCounts>(std::int16_t, std::int16_t)> alarmSource;
    std::filesystem::path folder;
    std::function<void()> changed;

    void notify() const {
        // The listener is optional, and calling an empty std::function would throw.
        if (changed) changed();
    }
};

namespace {

namespace fs = std::filesystem;

// The runtime of the station that is up: the runtime's objects serve it, whichever station made
// them, as a page library that outlives one simulated station keeps the objects it made.
SimulatedRuntime::Store* activeStore = nullptr;

constexpr HResult NotConnected = hresultOf(0x800401FDu);  // CO_E_OBJNOTCONNECTED

HResult notConnected() {
    setErrorInfo("The runtime is not running", "Runtime");
    return NotConnected;
}

HResult failWithInfo(HResult hr, std::string description) {
    setErrorInfo(std::move(description), "Runtime");
    return hr;
}

// The failure to inject into a call whose first argument `first()` makes; asked only while faults are
// armed, so no argument is made for nothing.
template <class First>
std::optional<std::int32_t> injected(std::string_view component, std::string_view member, First first) {
    Probe& probe = Probe::instance();
    if (!probe.armed()) return std::nullopt;
    const Variant argument = first();
    return probe.injectedFailure(component, member, &argument);
}

// Records a call of the runtime while the probe records: `arguments` describes them into the slot.
template <class Arguments>
void record(std::string_view component, std::string_view member, Arguments arguments, const Variant* result,
            HResult outcome) {
    // Called after the work is done, so the slot describes the outcome. A result is noted only for
    // a call that succeeded, and a failure number only for one that failed.
    if (!Probe::instance().recording()) return;
    RecordSlot slot(component, member, "method");
    arguments(slot);
    if (result && outcome.ok()) slot.result(*result);
    if (outcome.failed()) slot.failure(failureOf(outcome, nullptr, member).number);
    slot.submit();
}

// Late-bound entries of both runtime objects, for clients that call them by name.
constexpr DispId SetValueId = 1, GetValueId = 2, OpenScreenId = 1, QueryStateId = 2, MapPathId = 6;

class SimVariableAccess final : public VariableAccess {
  public:
    void* queryInterface(const Guid& iid) override {
        // The cast has to come before the conversion to void*, as the caller will use the untyped
        // pointer as exactly this interface.
        if (iid == IID_VariableAccess) return static_cast<VariableAccess*>(this);
        return VariableAccess::queryInterface(iid);
    }
    [[nodiscard]] std::string typeName() const override { return "VariableAccess"; }

    // An injected failure takes the place of the assignment: nothing is stored and `status` is
    // left alone. Otherwise `status`, if given, says true or false, and a failure is also returned
    // as the result.
    HResult SetValue(std::string_view name, const Variant& value, Variant* status) override {
        SimulatedRuntime::Store* const s = activeStore;
        if (!s) return notConnected();
        HResult outcome = hr::Ok;
        if (auto n =
                injected("VariableAccess", "SetValue", [&] { return Variant::text(std::string(name)); })) {
            outcome = injectedResult(*n);
        } else {
            outcome = assign(*s, name, value);
            if (status) *status = Variant::boolean(outcome.ok());
        }
        record(
            "VariableAccess", "SetValue",
            [&](RecordSlot& r) {
                r.textArgument(name);
                r.argument(value);
            },
            nullptr, outcome);
        // The listener runs inside the page's call, after the value is stored and the call is
        // recorded, so it finds the new state in place.
        if (outcome.ok()) s->notify();
        return outcome;
    }

    // An unknown name fails and leaves `value` as it was. A null `value` is allowed and turns the
    // call into a check that the variable exists.
    HResult GetValue(std::string_view name, Variant* value) override {
        SimulatedRuntime::Store* const s = activeStore;
        if (!s) return notConnected();
        HResult outcome = hr::Ok;
        if (auto n =
                injected("VariableAccess", "GetValue", [&] { return Variant::text(std::string(name)); })) {
            outcome = injectedResult(*n);
        } else if (auto it = s->variables.find(name); it == s->variables.end()) {
            outcome = failWithInfo(hr::InvalidArg, "Unknown process variable '" + std::string(name) + "'");
        } else if (value) {
            *value = it->second;
        }
        record(
            "VariableAccess", "GetValue", [&](RecordSlot& r) { r.textArgument(name); }, value, outcome);
        return outcome;
    }

    // A write of the page is kept in the list of writes; one of the host's (a scenario, the
    // simulator's own editing) is not.
    static HResult assign(SimulatedRuntime::Store& store, std::string_view name, const Variant& value,
                          bool byPage = true) {
        auto it = store.variables.find(name);
        if (it == store.variables.end())
            return failWithInfo(hr::InvalidArg, "Unknown process variable '" + std::string(name) + "'");
        // The stored type decides, not the type passed. If a variable defined as a 16-bit integer
        // is given a 32-bit 7, it holds a 16-bit 7, and the entry in the list of writes pairs the
        // 32-bit type with that stored value. When conversion fails, the variable and the list
        // both stay unchanged.
        auto converted = changeType(value, it->second.type());
        if (!converted.ok()) return hresultForConversion(converted.error);
        it->second = converted.value;
        if (byPage) store.writes.push_back(VariableWrite{std::string(name), value.type(), converted.value});
        return hr::Ok;
    }

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo*) override {
        if (kind != InvokeKind::Method) return hr::MemberNotFound;
        Arguments a(args, false);
        try {
            // The late-bound form has no separate status argument, so the status comes back as the
            // result of the call.
            if (id == SetValueId && args.size() == 2) return SetValue(a.text(a.index(0)), a.index(1), result);
            if (id == GetValueId && args.size() == 1) return GetValue(a.text(a.index(0)), result);
        } catch (const DispatchError& e) {
            return e.hr;
        }
        // A known id gets this far only with the wrong number of arguments, which is reported
        // apart from an id the object does not have.
        return id == SetValueId || id == GetValueId ? hr::BadParamCount : hr::MemberNotFound;
    }
    HResult idOfName(std::string_view name, DispId& id) override {
        if (equalIgnoringAsciiCase(name, "SetValue")) return id = SetValueId, hr::Ok;
        if (equalIgnoringAsciiCase(name, "GetValue")) return id = GetValueId, hr::Ok;
        return hr::UnknownName;
    }
};

class SimRuntimeService final : public RuntimeService {
  public:
    void* queryInterface(const Guid& iid) override {
        if (iid == IID_RuntimeService) return static_cast<RuntimeService*>(this);
        return RuntimeService::queryInterface(iid);
    }
    [[nodiscard]] std::string typeName() const override { return "RuntimeService"; }

    // No screen is changed here: the number is appended to the list that screenRequests() returns,
    // without a check on its value, and the listener is told.
    HResult OpenScreen(std::int16_t screen) override {
        SimulatedRuntime::Store* const s = activeStore;
        if (!s) return notConnected();
        HResult outcome = hr::Ok;
        if (auto n = injected("RuntimeService", "OpenScreen", [&] { return Variant::i2(screen); }))
            outcome = injectedResult(*n);
        else
            s->screens.push_back(screen);
        record(
            "RuntimeService", "OpenScreen", [&](RecordSlot& r) { r.argument(Variant::i2(screen)); }, nullptr,
            outcome);
        if (outcome.ok()) s->notify();
        return outcome;
    }

    // All three outputs are required, and that is checked before the connection. Having no data is
    // still a success: `valid` becomes false and the counts keep what the caller put in. If the
    // source has no answer for (1, 2) but the table holds 3 and 4 for it, the caller gets 3 and 4.
    HResult QueryState(std::int16_t group, std::int16_t kind, std::int32_t* first, std::int32_t* second,
                       VariantBool* valid) override {
        if (!first || !second || !valid) return hr::Pointer;
        SimulatedRuntime::Store* const s = activeStore;
        if (!s) return notConnected();
        HResult outcome = hr::Ok;
        if (auto n = injected("RuntimeService", "QueryState", [&] { return Variant::i2(group); })) {
            outcome = injectedResult(*n);
        } else {
            std::optional<AlarmCounts> counts;
            if (s->alarmSource) counts = s->alarmSource(group, kind);
            if (!counts) {
                auto it = s->alarms.find({group, kind});
                if (it != s->alarms.end()) counts = it->second;
            }
            if (counts) {
                *first = counts->first;
                *second = counts->second;
                *valid = toVariantBool(counts->valid);
            } else {
                *valid = VariantFalse;
            }
        }
        // The counts are recorded as they stand after the call, so where the runtime had no data
        // the record shows the caller's own numbers.
        if (Probe::instance().recording()) {
            const Variant answer = Variant::boolean(*valid != 0);
            record(
                "RuntimeService", "QueryState",
                [&](RecordSlot& r) {
                    r.argument(Variant::i2(group));
                    r.argument(Variant::i2(kind));
                    r.argument(Variant::i4(*first));
                    r.argument(Variant::i4(*second));
                },
                &answer, outcome);
        }
        return outcome;
    }

    // These entries hold their places in the interface. Removing one would shift MapPath out of
    // slot 6 for callers that go by slot.
    HResult Reserved3() override { return hr::Fail; }
    HResult Reserved4() override { return hr::Fail; }
    HResult Reserved5() override { return hr::Fail; }

    HResult MapPath(std::string_view file, std::string* path) override {
        if (!path) return hr::Pointer;
        SimulatedRuntime::Store* const s = activeStore;
        if (!s) return notConnected();
        HResult outcome = hr::Ok;
        std::string mapped;
        if (auto n = injected("RuntimeService", "MapPath", [&] { return Variant::text(std::string(file)); }))
            outcome = injectedResult(*n);
        else
            outcome = mapInFolder(s->folder, file, mapped);
        // On failure the caller's `path` keeps its old content.
        if (outcome.ok()) *path = mapped;
        if (Probe::instance().recording()) {
            const Variant out = Variant::text(mapped);
            record(
                "RuntimeService", "MapPath", [&](RecordSlot& r) { r.textArgument(file); }, &out, outcome);
        }
        return outcome;
    }

    // Walks the name part by part from the root and refuses anything that could lead outside. With
    // "pics\Logo.bmp" it first settles "pics" in the root, then "Logo.bmp" in the folder found. A
    // file that does not exist still maps, with the missing parts spelled as given, so success
    // does not mean the file is there.
    static HResult mapInFolder(const fs::path& root, std::string_view file, std::string& out) {
        auto refuse = [&](const char* why) {
            return failWithInfo(hr::AccessDenied, "MapPath refuses '" + std::string(file) + "': " + why);
        };
        if (file.empty()) return refuse("empty name");
        if (file.find('\0') != std::string_view::npos) return refuse("NUL in name");
        if (file.front() == '\\' || file.front() == '/') return refuse("absolute path");
        // A drive can come without a separator, as in "C:logo.bmp", so the check for a leading
        // slash does not catch it.
        if (file.size() >= 2 && file[1] == ':') return refuse("drive letter");
        fs::path resolved = root;
        std::size_t start = 0;
        // The bound includes the size itself: "a\" has size 2, and the last round starts at 2 with
        // an empty part, which is skipped. After a final part, `start` is size + 1 and the loop
        // ends.
        while (start <= file.size()) {
            std::size_t end = file.find_first_of("\\/", start);
            if (end == std::string_view::npos) end = file.size();
            const std::string part(file.substr(start, end - start));
            start = end + 1;
            if (part.empty() || part == ".") continue;
            // Refused wherever it stands, so "a\..\b" fails too, although it would end up inside
            // the folder.
            if (part == "..") return refuse("leaves the project folder");
            fs::path next = resolved / os::pathFromUtf8(part);
            std::error_code ec;
            // Where the file system ignores letter case, the name as it is stored is the one mapped.
            const bool found = fs::exists(next, ec);
            // The folder is listed when the exact name is missing, or when the file system ignores
            // case and the lookup above cannot tell which spelling is stored. If several entries
            // differ only in case, the first one listed is taken.
            if ((!found || os::system::fileNamesIgnoreCase()) && fs::is_directory(resolved, ec)) {
                for (const auto& entry : fs::directory_iterator(resolved, ec)) {
                    if (equalIgnoringAsciiCase(os::utf8FromPath(entry.path().filename()), part)) {
                        next = entry.path();
                        break;
                    }
                }
            }
            resolved = std::move(next);
        }
        // A link inside the folder must not lead out of it, whether or not the file exists.
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(resolved, ec);
        const fs::path base = fs::weakly_canonical(root, ec);
        // Compares whole path components, not characters, so a folder "proj" does not count as the
        // start of "project". The path is inside when every component of the base has been
        // matched.
        auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
        if (ec || b != base.end()) return refuse("leaves the project folder");
        // The caller gets the path as built from the root, not the one with links resolved, which
        // serves only the check.
        out = os::utf8FromPath(resolved);
        return hr::Ok;
    }

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo*) override {
        if (kind != InvokeKind::Method) return hr::MemberNotFound;
        Arguments a(args, false);
        try {
            if (id == OpenScreenId && args.size() == 1) return OpenScreen(a.integer(a.index(0)));
            if (id == MapPathId && args.size() == 1) {
                std::string path;
                const HResult h = MapPath(a.text(a.index(0)), &path);
                if (h.ok() && result) *result = Variant::text(path);
                return h;
            }
            if (id == QueryStateId && args.size() == 4) {
                // The numbers the caller passed are the starting values, so when QueryState has no
                // data they come back unchanged.
                std::int32_t first = a.longValue(a.index(2)), second = a.longValue(a.index(3));
                VariantBool valid = VariantFalse;
                const HResult h =
                    QueryState(a.integer(a.index(0)), a.integer(a.index(1)), &first, &second, &valid);
                // Only arguments passed by reference to a 32-bit integer receive the counts. A
                // caller that passes plain values learns just whether the data was valid, from the
                // result.
                if (auto* p = a.index(2).i4Ref()) *p = first;
                if (auto* p = a.index(3).i4Ref()) *p = second;
                if (h.ok() && result) *result = Variant::boolean(valid != 0);
                return h;
            }
        } catch (const DispatchError& e) {
            return e.hr;
        }
        return hr::MemberNotFound;
    }
    HResult idOfName(std::string_view name, DispId& id) override {
        if (equalIgnoringAsciiCase(name, "OpenScreen")) return id = OpenScreenId, hr::Ok;
        if (equalIgnoringAsciiCase(name, "QueryState")) return id = QueryStateId, hr::Ok;
        if (equalIgnoringAsciiCase(name, "MapPath")) return id = MapPathId, hr::Ok;
        return hr::UnknownName;
    }
};

}  // namespace

SimulatedRuntime::SimulatedRuntime() : store_(std::make_shared<Store>()) {}

SimulatedRuntime::~SimulatedRuntime() {
    // Only the runtime that is up clears the pointer, so destroying an older one does not
    // disconnect the objects from its successor. The objects may outlive this store, and with the
    // pointer null they answer that the runtime is not running.
    if (activeStore == store_.get()) activeStore = nullptr;
}

void SimulatedRuntime::define(std::string name, const Variant& initial) {
    // Dereferencing stores the value itself, not a reference to the caller's storage. Defining a
    // name again replaces both its value and its type.
    store_->variables[std::move(name)] = initial.dereferenced();
}

bool SimulatedRuntime::defined(std::string_view name) const {
    return store_->variables.count(name) != 0;
}

HResult SimulatedRuntime::assign(std::string_view name, const Variant& value) {
    // Shares the page's conversion rules, but bypasses the probe, the list of writes and the
    // change listener, and works even when this runtime is not the one that is up.
    return SimVariableAccess::assign(*store_, name, value, false);
}

std::optional<Variant> SimulatedRuntime::value(std::string_view name) const {
    auto it = store_->variables.find(name);
    if (it == store_->variables.end()) return std::nullopt;
    return it->second;
}

const std::map<std::string, Variant, std::less<>>& SimulatedRuntime::variables() const {
    return store_->variables;
}
const std::vector<VariableWrite>& SimulatedRuntime::writes() const {
    // This is the live list: later writes of the page show up in it, and clearWrites() empties it
    // for whoever holds the reference.
    return store_->writes;
}
void SimulatedRuntime::clearWrites() {
    store_->writes.clear();
}
const std::vector<std::int16_t>& SimulatedRuntime::screenRequests() const {
    return store_->screens;
}

void SimulatedRuntime::setAlarmCounts(std::int16_t group, std::int16_t kind, AlarmCounts counts) {
    store_->alarms[{group, kind}] = counts;
}
void SimulatedRuntime::clearAlarmCounts() {
    // Empties the table only. A source that has been set keeps answering.
    store_->alarms.clear();
}
std::optional<AlarmCounts> SimulatedRuntime::alarmCounts(std::int16_t group, std::int16_t kind) const {
    // Looks in the table alone, so the answer can differ from what QueryState gives while a source
    // is set.
    auto it = store_->alarms.find({group, kind});
    if (it == store_->alarms.end()) return std::nullopt;
    return it->second;
}
void SimulatedRuntime::setAlarmSource(
    std::function<std::optional<AlarmCounts>(std::int16_t, std::int16_t)> source) {
    store_->alarmSource = std::move(source);
}

void SimulatedRuntime::setProjectFolder(std::filesystem::path folder) {
    store_->folder = std::move(folder);
}
const std::filesystem::path& SimulatedRuntime::projectFolder() const {
    return store_->folder;
}

HResult SimulatedRuntime::mapPath(std::string_view file, std::string& path) const {
    // Applies the same rules as the page's MapPath, without the probe and without needing this
    // runtime to be up. A refusal also sets the error info.
    return SimRuntimeService::mapInFolder(store_->folder, file, path);
}

void SimulatedRuntime::setChangeListener(std::function<void()> listener) {
    store_->changed = std::move(listener);
}

void SimulatedRuntime::registerClasses() {
    auto& registry = os::ClassRegistry::instance();
    // The last runtime to call this is the one that is up. The factories capture no store, so
    // objects made earlier switch to this one with their next call.
    activeStore = store_.get();
    registry.registerFactory(CLSID_VariableAccess, "Runtime.VariableAccess",
                             os::factoryOf<SimVariableAccess>([] { return makeRef<SimVariableAccess>(); }));
    registry.registerFactory(CLSID_RuntimeService, "Runtime.RuntimeService",
                             os::factoryOf<SimRuntimeService>([] { return makeRef<SimRuntimeService>(); }));
}

}  // namespace cab::rt
