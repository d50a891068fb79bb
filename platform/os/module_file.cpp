#include "platform/os/module_file.h"

#include <dlfcn.h>

#include <filesystem>

namespace cab::os {

std::optional<std::string> moduleFileName(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return std::nullopt;
    std::string name = info.dli_fname;
    // The main program's own entry is reported by the name it was started with.
    if (name.find('/') == std::string::npos) {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) name = self.string();
    }
    return name;
}

}  // namespace cab::os
