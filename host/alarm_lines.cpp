#include "host/alarm_lines.h"

namespace cab::host {

std::string alarmText(const Alarm& a, const rt::SimulatedRuntime& runtime) {
    if (!a.text.empty()) return a.text;
    std::string source = "Line";
    if (a.group == AlarmGroup::Conveyor)
        source = "Conveyors";
    else if (a.group == AlarmGroup::Standstill)
        source = "Manual standstill";
    if (a.machine >= 1) {
        const auto name = runtime.value("parameter<.maschinenbez_" + std::to_string(a.machine) + ">");
        const std::string machine = name && name->baseType() == vt::Bstr && !name->text().empty()
                                        ? name->text()
                                        : "machine " + std::to_string(a.machine);
        source = a.group == AlarmGroup::Machine ? machine : source + ", " + machine;
    }
    return source + ": " + severityName(a.severity);
}

std::vector<ctl::AlarmLine> alarmLines(const AlarmList& list, const rt::SimulatedRuntime& runtime,
                                       const std::vector<ctl::AlarmLine>& shown) {
    std::vector<ctl::AlarmLine> lines;
    lines.reserve(list.alarms().size());
    for (const Alarm& a : list.alarms()) {
        ctl::AlarmLine line;
        line.symbol = a.symbol;
        line.text = alarmText(a, runtime);
        for (const ctl::AlarmLine& old : shown) {
            if (old.symbol == line.symbol && old.picture) {
                line.picture = old.picture;
                break;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace cab::host
