#include "host/library_setup.h"

#include <cstdlib>

#include "platform/os/library_loader.h"

namespace cab::host {

std::filesystem::path defaultLibraryPath() {
    if (const char* file = std::getenv("CABINET_OCX"); file && *file) return std::filesystem::absolute(file);
    return CABINET_OCX_PATH;
}

HResult ensureRegistered(const std::filesystem::path& library, std::string& error) {
    std::error_code ec;
    const auto file = std::filesystem::absolute(library, ec);
    return os::registerServer(ec ? library : file, false, error);
}

}  // namespace cab::host
