/*
 * Turns the alarm list into the lines of the alarm strip. alarmLines goes through the alarms in
 * order, has alarmText word each one from the text table and the runtime's variables, and takes
 * over pictures from the lines shown before. Nothing is kept between calls, so the caller has to
 * pass the previous lines back in.
 */
#include "host/alarm_lines.h"

namespace cab::host {

std::string alarmText(const Alarm& a, const rt::SimulatedRuntime& runtime, const TextTable& texts) {
    if (!a.text.empty()) return a.text;
    std::string source = texts.format("@Alarm.line", "Line");
    if (a.group == AlarmGroup::Conveyor)
        source = texts.format("@Alarm.conveyors", "Conveyors");
    else if (a.group == AlarmGroup::Standstill)
        source = texts.format("@Alarm.standstill", "Manual standstill");
    if (a.machine >= 1) {
        const std::string number = std::to_string(a.machine);
        const auto name = runtime.value("parameter<.maschinenbez_" + number + ">");
        // A variable that is missing, not a text, or empty falls back to the machine's number, as
        // in "machine 3".
        const std::string machine =
            name && name->baseType() == vt::Bstr && !name->text().empty()
                ? name->text()
                : texts.format("@Alarm.machine", "machine {machine}", {{"machine", number}});
        // A machine's own alarm names just the machine; the other groups put their source in
        // front, as in "Manual standstill, machine 3".
        source = a.group == AlarmGroup::Machine ? machine
                                                : texts.format("@Alarm.from", "{source}, {machine}",
                                                               {{"source", source}, {"machine", machine}});
    }
    const std::string severity = a.severity == AlarmSeverity::Fault
                                     ? texts.format("@Alarm.fault", "fault")
                                     : texts.format("@Alarm.warning", "warning");
    return texts.format("@Alarm.text", "{source}: {severity}", {{"source", source}, {"severity", severity}});
}

std::vector<ctl::AlarmLine> alarmLines(const AlarmList& list, const rt::SimulatedRuntime& runtime,
                                       const TextTable& texts, const std::vector<ctl::AlarmLine>& shown) {
    std::vector<ctl::AlarmLine> lines;
    lines.reserve(list.alarms().size());
    for (const Alarm& a : list.alarms()) {
        ctl::AlarmLine line;
        line.symbol = a.symbol;
        line.text = alarmText(a, runtime, texts);
        for (const ctl::AlarmLine& old : shown) {
            // An old line without a picture is passed over and the search goes on, as another
            // alarm with the same symbol may have one.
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
