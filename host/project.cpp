/*
 * Opens a project folder for the simulator. loadProject goes from the folder to the variables file
 * to the station's settings and stops at the first failure, leaving one message in ProjectError.
 * The file-system queries take an error code, so a missing or locked file becomes a message, not
 * an exception.
 */
#include "host/project.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/os/code_page.h"
#include "platform/os/profile_cache.h"
#include "platform/os/profile_parser.h"
#include "platform/os/regular_file.h"
#include "platform/text/letter_case.h"

#include "host/install_layout.h"

namespace cab::host {

namespace fs = std::filesystem;

std::optional<std::string> unusableFolder(const fs::path& folder) {
    std::error_code ec;
    // Follows symbolic links, so a link to a folder will do.
    const fs::file_status status = fs::status(folder, ec);
    const std::string name = folder.string();
    if (ec) {
        if (ec.value() == ELOOP) return name + ": a loop of symbolic links";
        if (ec.value() == ENOENT || ec.value() == ENOTDIR) return name + ": no such project folder";
        return name + ": cannot be read (" + ec.message() + ")";
    }
    // Missing is tested by error code above and by type here, as a library may report it either
    // way.
    if (status.type() == fs::file_type::not_found) return name + ": no such project folder";
    if (status.type() != fs::file_type::directory) return name + ": not a folder";
    // A folder that cannot be listed cannot be checked either, whatever its files say.
    fs::directory_iterator listing(folder, ec);
    if (ec) return name + ": cannot be read (" + ec.message() + ")";
    return std::nullopt;
}

bool readStationCodePage(const fs::path& folder, unsigned& number, std::string& iconvName,
                         ProjectError& error) {
    // The defaults go in first: without a station.ini, or without the entry, the function succeeds
    // with 1252.
    number = DefaultCodePage;
    iconvName = *os::codePageByNumber(DefaultCodePage);
    const fs::path file = folder / StationFileName;
    std::error_code ec;
    // Looks at the link itself, so a dangling link counts as present and is reported as unreadable
    // instead of passing for a missing file.
    if (!fs::exists(fs::symlink_status(file, ec))) return true;
    const auto contents = os::readRegularFile(file.string(), os::kMaxProfileFileBytes);
    if (!contents) {
        error.message = file.string() + ": cannot be read";
        return false;
    }
    // Read as UTF-8, since the station's code page is not known until this file has been read.
    const auto profile = os::parseProfile(contents->bytes, "UTF-8");
    for (const os::ProfileLine& line : profile->lines()) {
        if (line.kind != os::ProfileLine::Kind::Key || !line.read ||
            !equalIgnoringCase(line.section, "Station") || !equalIgnoringCase(line.key, "CodePage"))
            continue;
        unsigned value = 0;
        const auto [end, result] =
            std::from_chars(line.value.data(), line.value.data() + line.value.size(), value);
        // The number must use up the whole value: "1252" passes, while "1252x" stops early and an
        // empty value does not parse, and both are refused.
        const auto name = result == std::errc() && end == line.value.data() + line.value.size()
                              ? os::codePageByNumber(value)
                              : std::nullopt;
        if (!name || !os::isKnownCodePage(*name)) {
            error.message =
                file.string() + ":" + std::to_string(line.number) + ": CodePage '" + std::string(line.value) +
                "' is no ANSI code page of a station (874, 932, 936, 949, 950, 1250 to 1258, 65001)";
            return false;
        }
        // Number and name are set together, after both tests, so they describe the same code page.
        number = value;
        iconvName = *name;
    }
    return true;
}

std::optional<Project> loadProject(const fs::path& folder, ProjectError& error) {
    if (auto why = unusableFolder(folder)) {
        error.message = *why;
        return std::nullopt;
    }
    const fs::path file = folder / rt::VariablesFileName;
    std::error_code ec;
    // A query that fails gives false as well, so a file that cannot be looked at is reported like
    // a missing one.
    if (!fs::is_regular_file(file, ec)) {
        error.message = file.string() + ": the project has no process-variables file";
        return std::nullopt;
    }
    rt::VariablesFile parsed = rt::readVariablesFile(file);
    if (parsed.error) {
        error.message = parsed.error->toString();
        return std::nullopt;
    }
    Project project{folder, std::move(parsed.variables)};
    if (!readStationCodePage(folder, project.codePage, project.codePageName, error)) return std::nullopt;
    return project;
}

fs::path demoProjectFolder() {
    // A variable that is set but empty counts as not set.
    if (const char* configured = std::getenv("CABINET_DEMO_PROJECT"); configured && *configured)
        return configured;
    return shippedDemoLine(programFolder());
}

}  // namespace cab::host
