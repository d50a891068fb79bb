/*
 * Puts the `check` subcommand in front of the project checker and turns its outcome into a report
 * on `out` and an exit code. Parsing fills the shared options; the callback then makes the folder
 * a path and passes them to runCheck, which looks at the folder before it starts the check.
 */
#include "host/project_check_command.h"

#include <iostream>
#include <memory>

#include "host/project.h"
#include "host/project_check.h"
#include "platform/os/utf8_path.h"

namespace cab::host {

int runCheck(const CheckCommandOptions& options, std::ostream& out, std::ostream& err) {
    // The reason goes to `err` and nothing to `out`, so whoever reads the --json output has to
    // look for exit code 2 first.
    if (const auto why = unusableFolder(options.project)) {
        err << "cabinet: " << *why << "\n";
        return 2;
    }
    const ProjectCheck result = checkProject(options.project, options.pageName);
    if (options.json)
        out << checkJson(result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out << checkReport(result);
    return result.clean() ? 0 : 1;
}

void addCheckCommand(CLI::App& app, int& exitCode) {
    // CLI11 writes into these objects during parsing, after this function has returned; the
    // callback's copies of the pointers keep them alive until then.
    auto options = std::make_shared<CheckCommandOptions>();
    // The folder as UTF-8 text: made a path as such, never through the system's ANSI code page.
    auto folder = std::make_shared<std::string>();
    CLI::App* check = app.add_subcommand(
        "check",
        "Check a line's project: run the page for every machine at every resolution, list what it shows and "
        "every problem; exit code 0 when clean, 1 when not, 2 when the folder cannot be checked");
    check->add_option("PROJECT", *folder, "the line's project folder")->required();
    check->add_option("--page", options->pageName, "the page's name, as its library file is named");
    check->add_flag("--json", options->json, "print the report as one JSON document");
    check->callback([options, folder, &exitCode] {
        options->project = os::pathFromUtf8(*folder);
        exitCode = runCheck(*options, std::cout, std::cerr);
    });
}

}  // namespace cab::host
