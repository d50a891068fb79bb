// The Windows host's commands: a scenario run against Orm_Cabinet.ocx as a station loads it, and
// the registration of a library as regsvr32 does it.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "host/commands.h"
#include "host/install_layout.h"
#include "host/project.h"
#include "host/project_check_command.h"
#include "host/project_check_run.h"
#include "host/run_command.h"
#include "host/windows/scenario_station_windows.h"
#include "host/windows/windows_station.h"
#include "platform/os/utf8_path.h"

namespace cab::host {
namespace {

int code = 0;

// The page library this program registers and runs: CABINET_OCX, else the one beside the program,
// else the build's own.
std::string pageLibrary() {
    if (const char* file = std::getenv("CABINET_OCX"); file && *file) return file;
    return os::utf8FromPath(shippedPageLibrary(programFolder()).make_preferred());
}

int runRegsvr(const std::string& file, bool unregister) {
    std::string error;
    if (callRegistration(file, unregister, error).failed()) {
        std::cerr << "cabinet: " << error << "\n";
        return 1;
    }
    std::cout << file << ": " << (unregister ? "DllUnregisterServer" : "DllRegisterServer") << " succeeded\n";
    return 0;
}

// check-run FOLDER MACHINE RESOLUTION: one run of a check, in the process the checker started for
// it; the result goes to standard output as the checker reads it.
void addCheckRunCommand(CLI::App& app) {
    struct Options {
        std::string folder;
        int machine = 0;
        int resolution = 0;
    };
    auto options = std::make_shared<Options>();
    CLI::App* run = app.add_subcommand("check-run", "one run of a check (the checker starts it)");
    run->group("");
    run->add_option("FOLDER", options->folder)->required();
    run->add_option("MACHINE", options->machine)->required();
    run->add_option("RESOLUTION", options->resolution)->required();
    run->callback([options] {
        ProjectError error;
        const auto project = loadProject(os::pathFromUtf8(options->folder), error);
        const std::string library = pageLibrary();
        const StationMaker station = [&library] { return std::make_unique<WindowsScenarioStation>(library); };
        std::cout << (project
                          ? pageRunJson(runPageHere(station, *project, options->machine, options->resolution))
                          : pageRunFailedJson(error.message))
                  << std::flush;
        code = 0;
    });
}

}  // namespace

int exitCode() {
    return code;
}

void addCommands(CLI::App& app) {
    addRunCommand(app, code,
                  "Run a scenario against Orm_Cabinet.ocx in a container and print every call the page made",
                  [library = pageLibrary()] { return std::make_unique<WindowsScenarioStation>(library); });

    addCheckCommand(app, code);
    addCheckRunCommand(app);

    auto file = std::make_shared<std::string>();
    auto unregister = std::make_shared<bool>(false);
    CLI::App* regsvr = app.add_subcommand("regsvr", "Register a component library, as regsvr32 does");
    regsvr->add_option("FILE", *file, "the library file")->required();
    regsvr->add_flag("--unregister", *unregister, "unregister it instead");
    regsvr->callback([file, unregister] { code = runRegsvr(*file, *unregister); });
}

}  // namespace cab::host
