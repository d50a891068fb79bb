#pragma once

#include <ostream>

#include "host/scenario.h"

namespace cab::host {

enum class TraceFormat { Text, Json };

// Runs a scenario on a simulated station with a stepped clock and prints, in order, each step, every
// call the page made on the platform (arguments with their values and type flags), every error
// report and every message box. Returns 0 when it ran, 2 when the project or the scenario's
// variables cannot be set up (nothing has run then), 1 when the page could not be created.
int runScenario(const Scenario& scenario, TraceFormat format, std::ostream& out, std::ostream& err);

}  // namespace cab::host
