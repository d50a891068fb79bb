/*
 * Chooses the page library to use, has it registered and words the message when registering or
 * unregistering fails. The message starts with the file, the entry point and the result code; a
 * second line is added according to the kind of failure, from the caller's error text or from
 * reading the registry file again.
 */
#include "host/library_setup.h"

#include <cstdio>
#include <cstdlib>

#include "host/install_layout.h"
#include "platform/os/library_loader.h"
#include "platform/os/registry_file.h"

namespace cab::host {
namespace {

std::string describe(HResult hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr.code));
    const char* meaning = nullptr;
    // The parameter and the namespace are both called hr; before :: only the namespace is
    // considered, so the two do not clash.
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
    // A code without a known meaning is shown as the bare number.
    return meaning ? std::string(code) + " (" + meaning + ")" : std::string(code);
}

}  // namespace

std::filesystem::path defaultLibraryPath() {
    // An empty variable counts as unset. A relative path is resolved against the working
    // directory.
    if (const char* file = std::getenv("CABINET_OCX"); file && *file) return std::filesystem::absolute(file);
    return shippedPageLibrary(programFolder());
}

HResult ensureRegistered(const std::filesystem::path& library, std::string& error) {
    std::error_code ec;
    const auto file = std::filesystem::absolute(library, ec);
    // If no absolute path can be formed, the path is passed on as it was given.
    return os::registerServer(ec ? library : file, false, error);
}

std::string registrationFailure(const std::filesystem::path& library, bool unregister, HResult hr,
                                const std::string& error) {
    std::string text = library.string() + ": " + (unregister ? "DllUnregisterServer" : "DllRegisterServer") +
                       " failed: " + describe(hr);
    // The library says only what failed; the registry file itself says where.
    const std::filesystem::path registry = os::registryFilePath();
    // The file is parsed a second time only to learn the reason; if it can be read by now, no
    // second line is added.
    if (hr == hr::ReadRegistryDb) {
        os::RegistryFile parsed;
        std::string why;
        if (os::RegistryFile::read(registry, parsed, why).failed()) text += "\n  " + why;
    } else if (hr == hr::WriteRegistryDb) {
        if (!error.empty()) text += "\n  " + error;
        text += "\n  " + registry.string() + " stays as it was";
    } else if (!error.empty() && hr != hr::Fail) {
        // For the general failure code the error text is left out, and the first line stands
        // alone.
        text += "\n  " + error;
    }
    return text;
}

}  // namespace cab::host
