/*
 * Adds the `run` subcommand, which reads a scenario file and plays it on a station; what
 * runScenario returns becomes the exit code.
 */
#include "host/run_command.h"

#include <iostream>
#include <memory>

#include "host/scenario.h"
#include "host/scenario_runner.h"

namespace cab::host {

void addRunCommand(CLI::App& app, int& exitCode, const std::string& description, StationMaker station) {
    auto scenarioFile = std::make_shared<std::string>();
    auto text = std::make_shared<bool>(false);
    CLI::App* run = app.add_subcommand("run", description);
    run->add_option("SCENARIO", *scenarioFile, "the scenario file (JSON)")->required();
    run->add_flag("--text", *text, "print lines of text instead of JSON");
    // Parsing comes after this function returns, so the callback owns the station maker and shares
    // the parsed values. `exitCode` is held by reference and must still exist then.
    run->callback([scenarioFile, text, &exitCode, station = std::move(station)] {
        ScenarioError error;
        const auto scenario = readScenario(*scenarioFile, error);
        if (!scenario) {
            std::cerr << "cabinet: " << error.message << "\n";
            exitCode = 2;
            return;
        }
        exitCode = runScenario(*scenario, station, *text ? TraceFormat::Text : TraceFormat::Json, std::cout,
                               std::cerr);
    });
}

}  // namespace cab::host
