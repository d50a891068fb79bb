#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// Where an alarm of the line comes from: one of its machines, the conveyors between them, or a
// manual standstill that an operator recorded.
enum class AlarmGroup { Machine, Conveyor, Standstill };
enum class AlarmSeverity { Fault, Warning };

struct Alarm {
    int id = 0;
    int machine = 0;  // 1 to 5; 0 for an alarm of the line as a whole
    AlarmGroup group = AlarmGroup::Machine;
    AlarmSeverity severity = AlarmSeverity::Fault;
    std::string symbol;  // the symbol picture's file name, relative to the project folder
    std::string text;
};

// The footer key of each machine of the demo line: machine 1 on key 4, 2 on 5, 3 on 7, 4 on 8, 5 on 9
// (key 6 is the manual standstill, key 10 the line).
inline constexpr std::array<int, 5> MachineKeys = {4, 5, 7, 8, 9};
[[nodiscard]] int keyOfMachine(int machine);

// The simulator's alarm list and what the runtime's alarm statistics answer from it:
//   (1100 + k, 0)  alarms of the machine on key k       first: faults, second: warnings
//   (1102, 0)      alarms of the line's conveyors       first: faults, second: warnings
//   (1106, 0)      manual standstills                   first: faults, second: warnings
//   (0, 0)         alarms to step through in the test   first: faults, second: warnings (all alarms)
//   (0, 1)         all alarms of the line               first: faults, second: warnings
//   (0, 2)         manual standstills                   first: their number, second: 0
// An override of one (group, kind) stands in for the list's answer, counts and validity alike.
// Other (group, kind) pairs are not the list's: the runtime answers them itself (not valid).
class AlarmList {
  public:
    static constexpr std::size_t MaxAlarms = 200;

    // Adds an alarm and gives it a new id; fails (0) when the list is full.
    int add(Alarm alarm);
    bool remove(int id);
    void clear() { alarms_.clear(); }
    [[nodiscard]] const std::vector<Alarm>& alarms() const { return alarms_; }

    void setOverride(std::int16_t group, std::int16_t kind, rt::AlarmCounts counts);
    bool clearOverride(std::int16_t group, std::int16_t kind);
    [[nodiscard]] const std::map<std::pair<std::int16_t, std::int16_t>, rt::AlarmCounts>& overrides() const {
        return overrides_;
    }

    // The answer for QueryState(group, kind): an override, else the list's counts, else nothing.
    [[nodiscard]] std::optional<rt::AlarmCounts> counts(std::int16_t group, std::int16_t kind) const;
    // Only the list's own counts, without overrides.
    [[nodiscard]] std::optional<rt::AlarmCounts> listCounts(std::int16_t group, std::int16_t kind) const;

    // Every (group, kind) the list answers, in a fixed order.
    [[nodiscard]] static std::vector<std::pair<std::int16_t, std::int16_t>> countedPairs();

  private:
    std::vector<Alarm> alarms_;
    std::map<std::pair<std::int16_t, std::int16_t>, rt::AlarmCounts> overrides_;
    int nextId_ = 1;
};

[[nodiscard]] const char* groupName(AlarmGroup group);
[[nodiscard]] const char* severityName(AlarmSeverity severity);
[[nodiscard]] std::optional<AlarmGroup> groupFromName(std::string_view name);
[[nodiscard]] std::optional<AlarmSeverity> severityFromName(std::string_view name);

}  // namespace cab::host
