#pragma once

#include <CLI/CLI.hpp>

namespace cab::host {

// Adds the simulator's commands to the command line; the one that runs sets the exit code.
void addCommands(CLI::App& app);
[[nodiscard]] int exitCode();

}  // namespace cab::host
