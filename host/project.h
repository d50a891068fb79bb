#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/variables_file.h"

namespace cab::host {

// A line's project folder as the simulator uses it: the runtime's project folder with the
// process variables in process-variables.txt.
struct Project {
    std::filesystem::path folder;
    std::vector<rt::VariableDefinition> variables;
};

struct ProjectError {
    std::string message;  // names the file, and the line where there is one
};

// Reads a project folder; a missing folder or a missing or malformed variables file is an error and
// nothing of the project is used.
[[nodiscard]] std::optional<Project> loadProject(const std::filesystem::path& folder, ProjectError& error);

// The demo line: CABINET_DEMO_PROJECT, else the one shipped beside the program.
[[nodiscard]] std::filesystem::path demoProjectFolder();

}  // namespace cab::host
