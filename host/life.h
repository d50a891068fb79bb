#pragma once

#include <filesystem>
#include <ostream>

namespace cab::host {

struct LifeOptions {
    std::filesystem::path project;
    int ticks = 3;
    bool json = false;
};

// Creates a page on the project's simulated station, shows it, lets the timer tick, resizes and
// paints it and shuts it down, printing every call the page makes and every error report.
// Returns 0, or 2 when the project cannot be loaded or the page cannot be created.
int runLife(const LifeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cab::host
