// The simulator: the page on a desk, without a station.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "host/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"cabinet: the packaging line's cabinet page in a simulator"};
    app.require_subcommand(1);
    cab::host::addCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return cab::host::exitCode();
}
