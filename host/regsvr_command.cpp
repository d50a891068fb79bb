#include "host/regsvr_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "platform/os/library_loader.h"
#include "platform/os/registry_file.h"

namespace cab::host {
namespace {

std::string describe(HResult hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr.code));
    const char* meaning = nullptr;
    if (hr == hr::ReadRegistryDb)
        meaning = "the registry file cannot be read or is malformed";
    else if (hr == hr::WriteRegistryDb)
        meaning = "the registry file cannot be written";
    else if (hr == hr::ModuleNotFound)
        meaning = "no such library file";
    else if (hr == hr::BadExeFormat)
        meaning = "the file is no library that loads";
    else if (hr == hr::ProcNotFound)
        meaning = "the library lacks the entry point";
    else if (hr == hr::OutOfMemory)
        meaning = "out of memory";
    return meaning ? std::string(code) + " (" + meaning + ")" : std::string(code);
}

}  // namespace

int runRegsvr(const RegsvrOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(options.file, ec);
    const std::filesystem::path file = ec ? options.file : absolute.lexically_normal();
    const char* entry = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const std::filesystem::path registry = os::registryFilePath();

    std::string error;
    const HResult hr = os::registerServer(file, options.unregister, error);
    if (hr.ok()) {
        out << file.string() << ": " << entry << " succeeded (registry " << registry.string() << ")\n";
        return 0;
    }
    err << "cabinet: " << file.string() << ": " << entry << " failed: " << describe(hr) << "\n";
    if (!error.empty()) err << "  " << error << "\n";
    if (hr == hr::ReadRegistryDb || hr == hr::WriteRegistryDb)
        err << "  " << registry.string() << " stays as it was\n";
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
    cmd->callback([options, file, &exitCode] {
        options->file = *file;
        exitCode = runRegsvr(*options, std::cout, std::cerr);
    });
}

}  // namespace cab::host
