// The Windows host's commands: a scenario run against Orm_Cabinet.ocx as a station loads it, and
// the registration of a library as regsvr32 does it.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "host/commands.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "host/windows/scenario_station_windows.h"
#include "platform/com/wide.h"
#include "platform/os/module_file.h"

namespace cab::host {
namespace {

int code = 0;

// The page library this program registers and runs: CABINET_OCX, else the one beside the program,
// else the build's own.
std::string pageLibrary() {
    if (const char* file = std::getenv("CABINET_OCX"); file && *file) return file;
    const std::string program = os::moduleFileName(reinterpret_cast<const void*>(&pageLibrary)).value_or("");
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
    for (const char* place : {"Orm_Cabinet.ocx", "..\\packaging\\Orm_Cabinet.ocx"}) {
        const std::string candidate = folder + place;
        if (GetFileAttributesW(com::widen(candidate).c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    return folder + "Orm_Cabinet.ocx";
}

int runRegsvr(const std::string& file, bool unregister) {
    HMODULE library = LoadLibraryExW(com::widen(file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        std::cerr << "cabinet: " << file << ": the library does not load\n";
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto call = reinterpret_cast<Entry>(GetProcAddress(library, entry));
    const HRESULT hr = call ? call() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(library);
    if (FAILED(hr)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
        std::cerr << "cabinet: " << file << ": " << entry << " failed: " << text << "\n";
        return 1;
    }
    std::cout << file << ": " << entry << " succeeded\n";
    return 0;
}

}  // namespace

int exitCode() {
    return code;
}

void addCommands(CLI::App& app) {
    auto scenarioFile = std::make_shared<std::string>();
    auto text = std::make_shared<bool>(false);
    CLI::App* run = app.add_subcommand(
        "run", "Run a scenario against Orm_Cabinet.ocx in a container and print every call the page made");
    run->add_option("SCENARIO", *scenarioFile, "the scenario file (JSON)")->required();
    run->add_flag("--text", *text, "print lines of text instead of JSON");
    run->callback([scenarioFile, text] {
        ScenarioError error;
        const auto scenario = readScenario(*scenarioFile, error);
        if (!scenario) {
            std::cerr << "cabinet: " << error.message << "\n";
            code = 2;
            return;
        }
        WindowsScenarioStation station(pageLibrary());
        code = runScenarioOn(station, *scenario, *text ? TraceFormat::Text : TraceFormat::Json, std::cout,
                             std::cerr);
    });

    auto file = std::make_shared<std::string>();
    auto unregister = std::make_shared<bool>(false);
    CLI::App* regsvr = app.add_subcommand("regsvr", "Register a component library, as regsvr32 does");
    regsvr->add_option("FILE", *file, "the library file")->required();
    regsvr->add_flag("--unregister", *unregister, "unregister it instead");
    regsvr->callback([file, unregister] { code = runRegsvr(*file, *unregister); });
}

}  // namespace cab::host
