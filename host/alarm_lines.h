#pragma once

#include <string>
#include <vector>

#include "host/alarm_list.h"
#include "host/text_table.h"
#include "platform/controls/alarm_info.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// What the alarm strip shows for an alarm: its own text, or where it comes from and its severity
// ("Filler: fault", "Conveyors, machine 2: warning") in the words of the language's table, a machine
// named by its process variable parameter<.maschinenbez_N> where that holds a text.
[[nodiscard]] std::string alarmText(const Alarm& alarm, const rt::SimulatedRuntime& runtime,
                                    const TextTable& texts);

// The strip's lines for the list, in its order. A line keeps the symbol picture the page already
// handed back for its symbol in `shown`, so the strip asks the page only for new ones.
[[nodiscard]] std::vector<ctl::AlarmLine> alarmLines(const AlarmList& list,
                                                     const rt::SimulatedRuntime& runtime,
                                                     const TextTable& texts,
                                                     const std::vector<ctl::AlarmLine>& shown);

}  // namespace cab::host
