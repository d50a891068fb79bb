/*
 * Keeps the alarms under ids and tells how many faults and warnings belong to a pair of group and
 * kind. counts looks for an override of exactly that pair first and otherwise has listCounts go
 * through the list again, so adding or removing an alarm needs no totals updated. countedPairs
 * names the pairs that listCounts answers, and the two have to be changed together.
 */
#include "host/alarm_list.h"

#include <algorithm>

namespace cab::host {
namespace {

// Faults go into first and everything else into second. No match gives two zeros, which is still
// an answer and not a missing value.
rt::AlarmCounts countWhere(const std::vector<Alarm>& alarms, auto belongs) {
    rt::AlarmCounts c;
    for (const Alarm& a : alarms) {
        if (!belongs(a)) continue;
        if (a.severity == AlarmSeverity::Fault)
            ++c.first;
        else
            ++c.second;
    }
    return c;
}

}  // namespace

int keyOfMachine(int machine) {
    // Machines are numbered from 1, so machine 1 takes the first entry of MachineKeys. A number
    // outside the table gives 0.
    if (machine < 1 || machine > static_cast<int>(MachineKeys.size())) return 0;
    return MachineKeys[static_cast<std::size_t>(machine - 1)];
}

int AlarmList::add(Alarm alarm) {
    // A full list is reported as 0 and uses up no id. Otherwise the id the caller put in the alarm
    // is overwritten from a rising counter, so removing an alarm does not free its id for the
    // next.
    if (alarms_.size() >= MaxAlarms) return 0;
    alarm.id = nextId_++;
    alarms_.push_back(std::move(alarm));
    return alarms_.back().id;
}

bool AlarmList::remove(int id) {
    const auto it = std::find_if(alarms_.begin(), alarms_.end(), [id](const Alarm& a) { return a.id == id; });
    if (it == alarms_.end()) return false;
    alarms_.erase(it);
    return true;
}

void AlarmList::setOverride(std::int16_t group, std::int16_t kind, rt::AlarmCounts counts) {
    // Replaces an earlier override of the pair. The pair is not checked, so counts can then answer
    // for one that listCounts does not know.
    overrides_[{group, kind}] = counts;
}

bool AlarmList::clearOverride(std::int16_t group, std::int16_t kind) {
    return overrides_.erase({group, kind}) != 0;
}

std::optional<rt::AlarmCounts> AlarmList::counts(std::int16_t group, std::int16_t kind) const {
    if (auto it = overrides_.find({group, kind}); it != overrides_.end()) return it->second;
    return listCounts(group, kind);
}

std::optional<rt::AlarmCounts> AlarmList::listCounts(std::int16_t group, std::int16_t kind) const {
    if (group == 0) {
        switch (kind) {
            case 0:
            case 1:
                return countWhere(alarms_, [](const Alarm&) { return true; });
            // Kind 2 puts all standstills into first, whatever their severity: two faults and one
            // warning give 3 and 0, with the third member set to true.
            case 2: {
                const auto standstills =
                    countWhere(alarms_, [](const Alarm& a) { return a.group == AlarmGroup::Standstill; });
                return rt::AlarmCounts{standstills.first + standstills.second, 0, true};
            }
            default:
                return std::nullopt;
        }
    }
    // Kinds other than 0 exist only for group 0.
    if (kind != 0) return std::nullopt;
    if (group == 1102)
        return countWhere(alarms_, [](const Alarm& a) { return a.group == AlarmGroup::Conveyor; });
    if (group == 1106)
        return countWhere(alarms_, [](const Alarm& a) { return a.group == AlarmGroup::Standstill; });
    // Group 1100 + key stands for the machine with that key. Keys 2 and 6 would never get this
    // far, because 1102 and 1106 are answered above.
    for (int key : MachineKeys) {
        if (group != 1100 + key) continue;
        return countWhere(alarms_, [key](const Alarm& a) {
            return a.group == AlarmGroup::Machine && keyOfMachine(a.machine) == key;
        });
    }
    return std::nullopt;
}

std::vector<std::pair<std::int16_t, std::int16_t>> AlarmList::countedPairs() {
    std::vector<std::pair<std::int16_t, std::int16_t>> pairs;
    // The 5 stands for the fixed pairs added after the machines: two groups and the three kinds of
    // group 0.
    pairs.reserve(MachineKeys.size() + 5);
    for (int key : MachineKeys) pairs.emplace_back(static_cast<std::int16_t>(1100 + key), 0);
    pairs.emplace_back(1102, 0);
    pairs.emplace_back(1106, 0);
    pairs.emplace_back(0, 0);
    pairs.emplace_back(0, 1);
    pairs.emplace_back(0, 2);
    return pairs;
}

const char* groupName(AlarmGroup group) {
    switch (group) {
        case AlarmGroup::Machine:
            return "machine";
        case AlarmGroup::Conveyor:
            return "conveyor";
        case AlarmGroup::Standstill:
            return "standstill";
    }
    // Reached only by a value that is none of the enumerators.
    return "machine";
}

const char* severityName(AlarmSeverity severity) {
    return severity == AlarmSeverity::Fault ? "fault" : "warning";
}

// The reverse of groupName, so a new group needs its word in both. The comparison is exact, and
// "Machine" gives no value.
std::optional<AlarmGroup> groupFromName(std::string_view name) {
    if (name == "machine") return AlarmGroup::Machine;
    if (name == "conveyor") return AlarmGroup::Conveyor;
    if (name == "standstill") return AlarmGroup::Standstill;
    return std::nullopt;
}

std::optional<AlarmSeverity> severityFromName(std::string_view name) {
    if (name == "fault") return AlarmSeverity::Fault;
    if (name == "warning") return AlarmSeverity::Warning;
    return std::nullopt;
}

}  // namespace cab::host
