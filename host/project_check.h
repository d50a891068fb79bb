#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// One machine at one resolution; machine 0 when the line has no machine count to go by.
struct Run {
    int machine = 0;
    int resolution = 0;
    friend auto operator<=>(const Run&, const Run&) = default;
};

// Where the alarm strip draws on the shown page, in pixels: its band must lie inside the page, and
// its lines and test step inside the band.
struct StripPlan {
    int left = 0, top = 0, width = 0, height = 0;
    int pageWidth = 0, pageHeight = 0;
    bool inside = false;
};

struct PagePlan {
    int machine = 0;
    int resolution = 0;
    std::vector<KeyPlan> keys;       // keys 1 to 11
    std::optional<StripPlan> strip;  // once the page ran and showed one
};

enum class Severity { Error, Warning };

struct Problem {
    Severity severity = Severity::Error;
    std::string where;  // the file (with its line, or section and key), the process variable or the picture
    std::string what;
    // What the page reported or showed about it when it ran: the procedure, the phase and the text.
    std::vector<std::string> reports;
    // The machines and resolutions it shows on, in order; empty when it is not tied to any.
    std::vector<Run> runs;
};

struct ProjectCheck {
    std::string pageName;
    unsigned codePage = DefaultCodePage;
    int machines = 0;
    std::vector<Run> runs;  // every machine at every resolution, as checked
    bool pageRan = false;   // false when the project's variables could not be read
    std::vector<PagePlan> plans;
    std::vector<Problem> problems;

    [[nodiscard]] std::size_t errors() const;
    [[nodiscard]] std::size_t warnings() const;
    // Clean: not one error (warnings do not count).
    [[nodiscard]] bool clean() const { return errors() == 0; }
};

struct CheckOptions {
    bool runPage = true;  // run the page for every machine and resolution (off: the files alone)
};

// Everything a commissioning engineer must hear of before the plant does, for a usable project
// folder (see unusableFolder): the page run headless for every machine of the line at every
// resolution, with every error report and message box it gives; every process variable the page
// reads or writes that the project does not define or defines with a type that does not convert;
// the INI file line by line (missing Machine<n> sections, values that are neither TRUE nor FALSE,
// entries longer than the page reads, keys and sections it never reads, as warnings); pictures
// that are missing or do not load; the text tables line by line; files that are missing,
// unreadable or malformed, with the file and the line. Each problem is listed once, with the
// machines and resolutions it shows on.
[[nodiscard]] ProjectCheck checkProject(const std::filesystem::path& folder, const std::string& pageName,
                                        const CheckOptions& options = {});

// The report as a table for the terminal.
[[nodiscard]] std::string checkReport(const ProjectCheck& check);

// The report as one JSON document for tools.
[[nodiscard]] nlohmann::ordered_json checkJson(const ProjectCheck& check);

// "on every machine at every resolution", "on machine 2 at 800 and 1024", ...
[[nodiscard]] std::string describeRuns(const std::vector<Run>& runs, const std::vector<Run>& all);

}  // namespace cab::host
