#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/variables_file.h"

namespace cab::host {

// The station's own settings in a project folder: the ANSI code page the station's INI files are
// written in, as a Windows code-page number (1252 when the file or the entry is missing).
//
//     [Station]
//     CodePage=1252
inline constexpr const char* StationFileName = "station.ini";
inline constexpr unsigned DefaultCodePage = 1252;

// A line's project folder as the simulator uses it: the runtime's project folder with the
// process variables in process-variables.txt and the station's settings in station.ini.
struct Project {
    std::filesystem::path folder;
    std::vector<rt::VariableDefinition> variables;
    unsigned codePage = DefaultCodePage;
    std::string codePageName = "WINDOWS-1252";  // the iconv name of codePage
};

struct ProjectError {
    std::string message;  // names the file, and the line where there is one
};

// Why `folder` cannot serve as a project folder (missing, not a folder, unreadable, a symbolic link
// loop), or nullopt when it can.
[[nodiscard]] std::optional<std::string> unusableFolder(const std::filesystem::path& folder);

// The station's code page from the project's station.ini; a malformed file or an unknown code page
// is an error that names the file and the line. Sets `number` and `iconvName`.
[[nodiscard]] bool readStationCodePage(const std::filesystem::path& folder, unsigned& number,
                                       std::string& iconvName, ProjectError& error);

// Reads a project folder; an unusable folder, a missing or malformed variables file or a malformed
// station.ini is an error and nothing of the project is used.
[[nodiscard]] std::optional<Project> loadProject(const std::filesystem::path& folder, ProjectError& error);

// The demo line: CABINET_DEMO_PROJECT, else the one shipped beside the program.
[[nodiscard]] std::filesystem::path demoProjectFolder();

}  // namespace cab::host
