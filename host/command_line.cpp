/*
 * Builds a new parser on every call, has the commands add themselves to it and turns the outcome
 * into an exit code. A command runs as a callback inside the parse call, so the code it leaves is
 * read only once parsing has returned. Parse errors arrive as exceptions: help and version
 * requests go back to the parser for printing, while anything else is reworded and answered with
 * 2.
 */
#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "host/commands.h"

namespace cab::host {
namespace {

// The subcommand the parser had reached when it stopped.
const CLI::App& reached(const CLI::App& app) {
    // Without a filter, get_subcommands() gives only the subcommands found on the command line, so
    // this walks down from the app to the last one named.
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
    return *at;
}

std::string commandNames(CLI::App& app) {
    std::string names;
    // With a filter the same call searches all registered subcommands instead, parsed or not.
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}

// What went wrong, in the user's words: the parser's own texts do not name an unknown command.
std::string usageProblem(CLI::App& app, const CLI::App& at, const CLI::ParseError& e) {
    const std::vector<std::string> left = at.remaining();
    const bool top = &at == &app;
    // At the top, a left-over word is reported whichever error was thrown; below it, only when the
    // error is about extras, so that a bad option value keeps the parser's own message.
    if (!left.empty() && (top || dynamic_cast<const CLI::ExtrasError*>(&e))) {
        const std::string& first = left.front();
        if (first.size() > 1 && first[0] == '-') return "unknown option '" + first + "'";
        if (top) return "unknown command '" + first + "' (the commands: " + commandNames(app) + ")";
        return "unexpected argument '" + first + "'";
    }
    if (top && dynamic_cast<const CLI::RequiredError*>(&e))
        return "a command is required: " + commandNames(app);
    return e.what();
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"cabinet: the packaging line's cabinet page in a simulator", "cabinet"};
    app.set_version_flag("--version", std::string("cabinet ") + CABINET_VERSION);
    app.require_subcommand(1);
    // Every --help shows what an option is when it is not given.
    app.option_defaults()->always_capture_default();
    addCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests are thrown too, but carry the success code.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, out, err);
        const CLI::App& at = reached(app);
        const std::string command = &at == &app ? "cabinet" : "cabinet " + at.get_name();
        err << command << ": " << usageProblem(app, at, e) << "\n"
            << "Try '" << command << " --help' for more information.\n";
        return 2;
    }
    return exitCode();
}

}  // namespace cab::host
