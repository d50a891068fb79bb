#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "host/activity_log.h"
#include "host/alarm_list.h"
#include "host/text_table.h"
#include "platform/framework/user_control.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// A modal message box the page opened and the browser has not closed yet.
struct OpenMessageBox {
    int id = 0;
    std::string text;
};

// What the browser's view of the station is made of, borrowed for the one view.
struct StationParts {
    const std::string& language;
    bool steppedClock;
    const TextTable& texts;
    const fw::UserControl* page;  // null while there is none
    bool pageRightToLeft;
    const std::string& pageError;      // why the page could not be created, or empty
    const OpenMessageBox* messageBox;  // the topmost open one, or null
    const rt::SimulatedRuntime& runtime;
    const AlarmList& alarms;
    const SimulatorLogs& logs;
};

// The whole state as the browser shows it (without the times of the snapshot): the page as drawn,
// the process variables, the alarm list and what the statistics answer from it, and the logs.
[[nodiscard]] nlohmann::json stationView(const StationParts& parts);

}  // namespace cab::host
