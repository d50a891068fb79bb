#include "host/project.h"

#include <cstdlib>

#include "host/install_layout.h"

namespace cab::host {

namespace fs = std::filesystem;

std::optional<Project> loadProject(const fs::path& folder, ProjectError& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error.message = folder.string() + ": no such project folder";
        return std::nullopt;
    }
    const fs::path file = folder / rt::VariablesFileName;
    if (!fs::is_regular_file(file, ec)) {
        error.message = file.string() + ": the project has no process-variables file";
        return std::nullopt;
    }
    rt::VariablesFile parsed = rt::readVariablesFile(file);
    if (parsed.error) {
        error.message = parsed.error->toString();
        return std::nullopt;
    }
    return Project{folder, std::move(parsed.variables)};
}

fs::path demoProjectFolder() {
    if (const char* configured = std::getenv("CABINET_DEMO_PROJECT"); configured && *configured)
        return configured;
    return shippedDemoLine(programFolder());
}

}  // namespace cab::host
