#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

namespace cab::host {

struct CheckCommandOptions {
    std::filesystem::path project;
    std::string pageName = "Orm_Cabinet";
    bool json = false;
};

// Checks a project and prints the report (text, or one JSON document). Returns 0 when the project is
// clean (warnings aside), 1 when it has problems, 2 with the reason on `err` when the folder cannot
// be checked.
int runCheck(const CheckCommandOptions& options, std::ostream& out, std::ostream& err);

// cabinet check PROJECT [--page NAME] [--json]; its run sets `exitCode`.
void addCheckCommand(CLI::App& app, int& exitCode);

}  // namespace cab::host
