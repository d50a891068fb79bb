#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace cab {

// One argument of a recorded call: its type flag as the caller passed it, and its value.
struct RecordedArg {
    VarType type = vt::Empty;
    std::string value;
};

// One call that the page made on the platform, as the callee saw it.
struct CallRecord {
    std::string component;          // "Fußzeile", "VariableAccess", "ErrorLog", "MessageBox", ...
    std::string member;             // "TasteFarbe", "GetValue", ...
    std::string kind;               // "method", "get", "put"
    std::vector<RecordedArg> args;  // first to last
    std::optional<RecordedArg> result;
    std::int32_t failure = 0;  // the injected or real failure number, 0 on success

    [[nodiscard]] std::string call() const { return component + "." + member; }
    // component.member(kind) arg:type, ... -> result [failed n]
    [[nodiscard]] std::string toString() const;
};

[[nodiscard]] RecordedArg recordArg(const Variant& v);

// A rule that makes a platform call fail: the call "Component.Member", optionally only when its
// first argument's value reads `firstArg`; `times` < 0 means always.
struct FaultRule {
    std::string call;
    std::optional<std::string> firstArg;
    std::int32_t number = 0;
    int times = -1;
};

// Records the page's platform calls and injects failures into them. Shared by every component and
// every test; when nothing is recorded or armed, each hook costs one test of a flag.
class Probe {
  public:
    // Out of line, so that libraries loaded later (the page's) share the platform's one probe.
    static Probe& instance();
    // This library's own, whatever the station shares (what a station's program exports).
    static Probe& ownInstance();

    void setRecording(bool on);
    [[nodiscard]] bool recording() const { return recording_; }
    void record(CallRecord record);
    [[nodiscard]] std::vector<CallRecord> records() const;
    std::vector<CallRecord> takeRecords();
    void clearRecords();

    // Called for every record as it is made (the host prints traces live); may be empty.
    void setListener(std::function<void(const CallRecord&)> listener);

    void failCall(FaultRule rule);
    void clearFaults();
    // The failure number to inject into this call, if a rule matches (and counts it down).
    [[nodiscard]] std::optional<std::int32_t> injectedFailure(std::string_view component,
                                                              std::string_view member,
                                                              std::span<const Variant> naturalArgs = {});

    // Everything off and empty, as at start.
    void reset();

    [[nodiscard]] bool active() const { return recording_ || armed_; }

  private:
    bool recording_ = false;
    bool armed_ = false;
    mutable std::mutex mutex_;
    std::vector<CallRecord> records_;
    std::vector<FaultRule> rules_;
    std::function<void(const CallRecord&)> listener_;
};

// The HRESULT a component returns for an injected failure number: negative numbers are HRESULTs
// themselves, positive ones automation errors (FACILITY_CONTROL).
[[nodiscard]] HResult injectedResult(std::int32_t number);

}  // namespace cab
