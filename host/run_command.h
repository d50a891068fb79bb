#pragma once

#include <CLI/CLI.hpp>

#include "host/scenario_station.h"

namespace cab::host {

// cabinet run SCENARIO [--text]: the scenario on the station `station` makes; its run sets
// `exitCode` (2 for a scenario that does not read).
void addRunCommand(CLI::App& app, int& exitCode, const std::string& description, StationMaker station);

}  // namespace cab::host
