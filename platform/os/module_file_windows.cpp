/*
 * Finds the file of the module that holds an address, with the wide Windows calls, and cuts base
 * names out of paths with either separator.
 */
#include <windows.h>

#include "platform/os/module_file.h"

#include "platform/com/wide.h"

namespace cab::os {

std::optional<std::string> moduleFileName(const void* address) {
    HMODULE module = nullptr;
    // With the FROM_ADDRESS flag the name argument is read as an address. The reference count is
    // left alone, so there is no FreeLibrary to pair with this.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module))
        return std::nullopt;
    // Wide, never through the ANSI code page: a name with letters outside it must come out whole.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::nullopt;
        // A length equal to the buffer size means the path was cut off, so the buffer doubles from
        // 260 until it reaches 33280.
        if (length < name.size()) {
            name.resize(length);
            return com::narrow(name);
        }
        if (name.size() >= 32768) return std::nullopt;
        name.resize(name.size() * 2);
    }
}

std::string fileBaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

}  // namespace cab::os
