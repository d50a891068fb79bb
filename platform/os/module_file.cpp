/*
 * Finds the file that holds a code or data address by asking the dynamic loader, and cuts base
 * names out of paths.
 */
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
        // If the link cannot be read, the name stays as the loader gave it.
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) name = self.string();
    }
    return name;
}

std::string fileBaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    // A leading dot starts no extension: ".profile" stays whole, while "a.b.so" gives "a.b".
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

}  // namespace cab::os
