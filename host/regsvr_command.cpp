/*
 * Registers or unregisters a component library from the command line. Parsing fills shared
 * options, the callback passes them to runRegsvr, and the outcome becomes one line on `out` or
 * `err` and an exit code.
 */
#include "host/regsvr_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "host/library_setup.h"
#include "platform/os/library_loader.h"
#include "platform/os/registry_file.h"
#include "platform/text/hex.h"

namespace cab::host {
int runRegsvr(const RegsvrOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(options.file, ec);
    // Normalising works on the text alone: /a/b/../lib.so becomes /a/lib.so, whether or not the
    // file exists. If no absolute path can be made, the path is used as it was given.
    const std::filesystem::path file = ec ? options.file : absolute.lexically_normal();
    const char* entry = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const std::filesystem::path registry = os::registryFilePath();

    std::string error;
    const HResult hr = os::registerServer(file, options.unregister, error);
    if (hr.ok()) {
        out << file.string() << ": " << entry << " succeeded (registry " << registry.string() << ")\n";
        return 0;
    }
    err << "cabinet: " << registrationFailure(file, options.unregister, hr, error) << "\n";
    return 1;
}

void addRegsvrCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RegsvrOptions>();
    auto file = std::make_shared<std::string>();
    CLI::App* cmd =
        app.add_subcommand("regsvr", "Register a component library in the registry file, or unregister it");
    cmd->add_flag("--unregister", options->unregister,
                  "call DllUnregisterServer instead of DllRegisterServer");
    cmd->add_option("FILE", *file, "the library file")->required();
    // Parsing runs after this function returns: the captured pointers keep the parsed values
    // alive, while `exitCode` is only referenced and must outlive the app's parsing.
    cmd->callback([options, file, &exitCode] {
        options->file = *file;
        exitCode = runRegsvr(*options, std::cout, std::cerr);
    });
}

}  // namespace cab::host
