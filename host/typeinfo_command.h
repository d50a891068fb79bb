#pragma once

#include <filesystem>
#include <ostream>

#include <CLI/CLI.hpp>

namespace cab::host {

// Reads a library file's resources as data (its resource section, without loading it) and prints
// its type library, interface records, toolbox bitmap and version block. Returns 0, or 1 when the
// file has no readable resources.
int runTypeinfo(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

// cabinet typeinfo FILE; its run sets `exitCode`.
void addTypeinfoCommand(CLI::App& app, int& exitCode);

}  // namespace cab::host
