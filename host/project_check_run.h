#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/project.h"
#include "host/scenario_station.h"

namespace cab::host {

// What the page said while it ran: an error report to the error log, or a message box.
struct PageEvent {
    enum class Kind { Report, MessageBox };
    Kind kind = Kind::Report;
    std::string phase;      // "start-up", "show", "timer tick" or "shutdown"
    std::string procedure;  // the page's procedure that reported it
    double number = 0;      // a report's failure number
    std::string text;       // a report's description, a box's text
    std::string concerns;   // the variable, file or member of the page's last call before it, if any
};

// Where the alarm strip drew once the page was shown, in pixels of the page, and the page's size.
struct StripPlacement {
    int left = 0, top = 0, width = 0, height = 0;
    int pageWidth = 0, pageHeight = 0;
    int cellsOutside = 0;  // cells of its lines and test step outside the strip's band
    [[nodiscard]] bool insidePage() const {
        return left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= pageWidth &&
               top + height <= pageHeight;
    }
    friend bool operator==(const StripPlacement&, const StripPlacement&) = default;
};

struct PageRunResult {
    std::optional<StripPlacement> strip;  // none when the page has no strip or did not show
    std::vector<PageEvent> events;        // at most MaxEventsPerRun
    std::size_t eventsLeftOut = 0;        // beyond that bound
    std::string failure;  // why the run did not finish (the page could not be created, crashed)
};

inline constexpr std::size_t MaxEventsPerRun = 2000;

// Stands up a station for the project in a child process, makes `machine` the current machine and
// `resolution` the configured width (where the project defines those variables and their types hold
// the values; 0 leaves a variable as the project has it), and runs the page's start-up, show, one
// timer tick and shutdown, headless, collecting every report and message box. Nothing is written to
// the error log's file. A child that crashes or runs for over a minute is a failure of the run.
[[nodiscard]] PageRunResult runPageForCheck(const Project& project, int machine, int resolution);

// The run itself, in this process, on the station `makeStation` makes.
[[nodiscard]] PageRunResult runPageHere(const StationMaker& makeStation, const Project& project, int machine,
                                        int resolution);
// A run's result as the child process answers it, and read back; an answer that does not read is a
// failed run.
[[nodiscard]] std::string pageRunJson(const PageRunResult& result);
[[nodiscard]] std::string pageRunFailedJson(const std::string& why);
[[nodiscard]] PageRunResult pageRunFromJson(const std::string& answer);

// The longest a run may take before it counts as failed; a child's answer larger than the bound is
// cut off (MaxEventsPerRun keeps real ones far below it).
inline constexpr unsigned PageRunSeconds = 60;
inline constexpr std::size_t MaxPageRunAnswerBytes = std::size_t{16} << 20;

}  // namespace cab::host
