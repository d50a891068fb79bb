#pragma once

#include <ostream>

#include "host/scenario.h"
#include "host/scenario_station.h"
#include "host/trace.h"

namespace cab::host {

// Runs a scenario on a simulated station with a stepped clock and prints, in order, each step, every
// call the page made on the platform (arguments with their values and type flags), what it handed
// back through events, its profile reads, picture loads, releases, error reports and message boxes.
// Each line is written as it happens and nothing is kept. Returns 0 when it ran, 2 when the project,
// the scenario's variables or its files cannot be set up (nothing has run then), 1 when a page could
// not be created.
int runScenario(const Scenario& scenario, const StationMaker& makeStation, TraceFormat format,
                std::ostream& out, std::ostream& err);
// The same, into any sink.
int runScenario(const Scenario& scenario, const StationMaker& makeStation, TraceSink& trace,
                std::ostream& err);

// On this platform's own station (our Linux one).
int runScenario(const Scenario& scenario, TraceFormat format, std::ostream& out, std::ostream& err);
int runScenario(const Scenario& scenario, TraceSink& trace, std::ostream& err);

}  // namespace cab::host
