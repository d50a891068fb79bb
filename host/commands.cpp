/*
 * Adds the subcommands to the parser and holds the one exit code they share. The life command is
 * set up here; the others are added by their own functions, which are handed the same variable.
 * Parsing fills in the arguments and then calls the command's callback, so exitCode() has a
 * meaning only after that.
 */
#include "host/commands.h"

#include <iostream>

#include "host/life.h"
#include "host/project.h"
#include "host/project_check_command.h"
#include "host/regsvr_command.h"
#include "host/run_command.h"
#include "host/scenario_station_linux.h"
#include "host/serve_command.h"
#include "host/typeinfo_command.h"

namespace cab::host {
namespace {
// Remains 0 while no command has stored a result.
int code = 0;

struct LifeArgs {
    std::string project;
    int ticks = 3;
    bool json = false;
};
}  // namespace

int exitCode() {
    return code;
}

void addCommands(CLI::App& app) {
    // The parser writes to these fields after this function has returned; the callback's copy of
    // the pointer keeps them alive until then.
    auto life = std::make_shared<LifeArgs>();
    life->project = demoProjectFolder().string();
    CLI::App* cmd = app.add_subcommand(
        "life", "Run one page's whole life against a project and print every call it makes");
    cmd->add_option("--project", life->project, "the line's project folder; the demo line by default");
    cmd->add_option("--ticks", life->ticks, "timer ticks between show and shutdown")
        ->check(CLI::Range(0, 100000));
    cmd->add_flag("--json", life->json, "one JSON object per call");
    cmd->callback([life] {
        LifeOptions options;
        options.project = life->project;
        options.ticks = life->ticks;
        options.json = life->json;
        code = runLife(options, std::cout, std::cerr);
    });

    addServeCommand(app, code);

    addRunCommand(app, code,
                  "Run a scenario headless and print every call the page made, one JSON object per line",
                  linuxStation());

    addCheckCommand(app, code);
    addRegsvrCommand(app, code);
    addTypeinfoCommand(app, code);
}

}  // namespace cab::host
