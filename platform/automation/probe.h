#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/automation/variant.h"

namespace cab {

// One argument of a recorded call: its type flag as the caller passed it, and its value as
// Variant::describe() gives it (a text in double quotes, an object as object:Name).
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
    void appendTo(std::string& line) const;
};

[[nodiscard]] RecordedArg recordArg(const Variant& v);

// What an event's arguments held when the page's handler of it returned: by-reference ones are the
// page's answer. Made for events that pass at least one argument by reference.
struct CallbackRecord {
    std::string source;             // "VWAlarmInfo"
    std::string event;              // "GetParentInfo"
    std::vector<RecordedArg> args;  // first to last
};

// One read of the system's profile API, with everything passed and handed back.
struct ProfileRecord {
    std::string file;  // the path as passed
    std::string section;
    std::string key;
    std::string defaultText;
    std::uint32_t bufferSize = 0;
    std::uint32_t count = 0;  // the API's result
    std::string text;         // the characters it gave
};

// One load of the system picture loader: the file as passed and what came of it.
struct PictureRecord {
    std::string file;
    std::int32_t failure = 0;  // 0 when a picture came back
    std::int32_t width = 0;    // HIMETRIC
    std::int32_t height = 0;
    std::int16_t type = 0;  // the picture's Type: 1 bitmap, 3 icon
};

// The page let go of a reference it held ("Set x = Nothing", or a reference replaced).
struct ReleaseRecord {
    std::string object;      // the object's type name: "ErrorLog", "Fußzeile", "Picture"
    std::uint32_t left = 0;  // references the object still has
};

using TraceRecord = std::variant<CallRecord, CallbackRecord, ProfileRecord, PictureRecord, ReleaseRecord>;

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
    // The station's when this library's program is one (platform/automation/station_link.h), else
    // the platform's own; inline: every recorded call asks for it.
    static Probe& instance() { return *shared_; }
    // This library's own, whatever the station shares (what a station's program exports).
    static Probe& ownInstance() { return probe_; }

    void setRecording(bool on);
    [[nodiscard]] bool recording() const { return recording_; }
    // Hands the record to the listener and keeps a copy, while fewer than keptRecords() are kept.
    void record(const TraceRecord& record);
    // How many records are kept; a host that only listens keeps none.
    static constexpr std::size_t DefaultKeptRecords = 100000;
    void setKeptRecords(std::size_t most);
    [[nodiscard]] std::size_t keptRecords() const;
    // The kept call records, in order, and the kept records of every kind.
    [[nodiscard]] std::vector<CallRecord> records() const;
    [[nodiscard]] std::vector<TraceRecord> allRecords() const;
    std::vector<CallRecord> takeRecords();
    void clearRecords();

    // Called for every record as it is made (the host prints traces live); may be empty.
    void setListener(std::function<void(const TraceRecord&)> listener);

    // Neither records nor injects while it lives: for the platform's own calls made on the way.
    class Quiet {
      public:
        explicit Quiet(Probe& probe)
            : probe_(probe),
              recording_(std::exchange(probe.recording_, false)),
              armed_(std::exchange(probe.armed_, false)) {}
        ~Quiet() {
            probe_.recording_ = recording_;
            probe_.armed_ = armed_;
        }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

      private:
        Probe& probe_;
        bool recording_;
        bool armed_;
    };

    void failCall(FaultRule rule);
    void clearFaults();
    [[nodiscard]] bool armed() const { return armed_; }
    // The failure number to inject into this call, if a rule matches (and counts it down).
    [[nodiscard]] std::optional<std::int32_t> injectedFailure(std::string_view component,
                                                              std::string_view member,
                                                              const Variant* firstArgument = nullptr);

    // Everything off and empty, as at start.
    void reset();

    [[nodiscard]] bool active() const { return recording_ || armed_; }

  private:
    static Probe* linked();

    static Probe probe_;
    static Probe* shared_;

    bool recording_ = false;
    bool armed_ = false;
    std::size_t keptRecords_ = DefaultKeptRecords;
    mutable std::mutex mutex_;
    std::vector<TraceRecord> records_;
    std::vector<FaultRule> rules_;
    std::shared_ptr<const std::function<void(const TraceRecord&)>> listener_;
};

// The record of one call while it is made, in storage its thread reuses: once warm, recording a call
// allocates nothing but texts longer than a string holds in place. Slots nest as calls do (a call
// inside a call gets its own). Open one only while the probe records.
class RecordSlot {
  public:
    RecordSlot(std::string_view component, std::string_view member, std::string_view kind);
    ~RecordSlot();
    RecordSlot(const RecordSlot&) = delete;
    RecordSlot& operator=(const RecordSlot&) = delete;

    // The next argument, first to last, with its type flag as passed.
    void argument(const Variant& v);
    // A text argument passed as a BSTR, described without making a variant of it.
    void textArgument(std::string_view text);
    void result(const Variant& v);
    void failure(std::int32_t number) { record_.failure = number; }
    // Hands the record to the probe.
    void submit() { Probe::instance().record(slot_); }

  private:
    RecordedArg& nextArgument(VarType type);

    TraceRecord& slot_;
    CallRecord& record_;
};

// The HRESULT a component returns for an injected failure number: negative numbers are HRESULTs
// themselves, positive ones automation errors (FACILITY_CONTROL).
[[nodiscard]] HResult injectedResult(std::int32_t number);

}  // namespace cab
