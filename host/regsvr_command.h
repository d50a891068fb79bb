#pragma once

#include <filesystem>
#include <ostream>

#include <CLI/CLI.hpp>

namespace cab::host {

struct RegsvrOptions {
    std::filesystem::path file;
    bool unregister = false;
};

// Loads the library file and calls its DllRegisterServer (or DllUnregisterServer), printing the
// result and the registry file it went to. Returns 0 when the call succeeded, else 1.
int runRegsvr(const RegsvrOptions& options, std::ostream& out, std::ostream& err);

// cabinet regsvr [--unregister] FILE; its run sets `exitCode`.
void addRegsvrCommand(CLI::App& app, int& exitCode);

}  // namespace cab::host
