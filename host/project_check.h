#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/project.h"

namespace cab::host {

// One key of the footer as the page would set it up for one machine at one resolution.
struct KeyPlan {
    int key = 0;
    bool offered = false;      // the INI offers it on this machine (key 11: always); keys 1 and 2 then
                               // follow the header's events and key 6 the status poll
    std::string picture;       // the picture name the footer gets, empty for none
    std::string pictureState;  // "ok", "missing", "cannot be loaded", or empty when there is no picture
};

struct PagePlan {
    int machine = 0;
    int resolution = 0;
    std::vector<KeyPlan> keys;  // keys 1 to 11
};

struct Problem {
    std::string where;  // the file, and the section and key or the picture
    std::string what;
};

struct ProjectCheck {
    std::string pageName;
    int machines = 0;
    std::vector<PagePlan> plans;
    std::vector<Problem> problems;
};

// What the page would show for every machine of the line and every resolution, and every problem a
// commissioning engineer must hear of before the plant does: a missing Machine<n> section, a key
// value that is neither TRUE nor FALSE, an entry longer than the page reads (254 characters), a
// picture named by the INI or by keys 3 and 11 that is missing or does not load at a resolution, a
// missing background bitmap.
[[nodiscard]] ProjectCheck checkProject(const Project& project, const std::string& pageName);

// The report as a table for the terminal.
[[nodiscard]] std::string checkReport(const ProjectCheck& check);

}  // namespace cab::host
