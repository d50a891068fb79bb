/*
 * Locates the running program's folder and, relative to it, the page library and the demo line,
 * trying the installed place before the build's.
 */
#include "host/install_layout.h"

#include <initializer_list>
#include <system_error>

namespace cab::host {

namespace fs = std::filesystem;

namespace {

// The first of the places, relative to `folder`, that exists; else the first.
fs::path firstThere(const fs::path& folder, std::initializer_list<const char*> places, const char* name) {
    std::error_code ec;
    for (const char* place : places) {
        fs::path candidate = (folder / place / name).lexically_normal();
        // With an error code exists() does not throw, so a place that cannot be examined counts as
        // absent and the next is tried.
        if (fs::exists(candidate, ec)) return candidate;
    }
    return (folder / *places.begin() / name).lexically_normal();
}

}  // namespace

fs::path programFolder() {
    std::error_code ec;
    // The link names the running file itself, whatever the working directory; that directory is
    // only the fallback.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    const fs::path here = fs::current_path(ec);
    return ec ? fs::path(".") : here;
}

fs::path shippedPageLibrary(const fs::path& folder) {
    return firstThere(folder, {CABINET_INSTALLED_LIBRARIES, CABINET_BUILT_LIBRARIES}, "Orm_Cabinet.ocx");
}

fs::path shippedDemoLine(const fs::path& folder) {
    return firstThere(folder, {CABINET_INSTALLED_DATA, CABINET_BUILT_DATA}, "demo-line");
}

}  // namespace cab::host
